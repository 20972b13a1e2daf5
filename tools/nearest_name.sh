# Sourced by the scripts that take a name from a list (a program, an
# action): nearest_name TYPED NAME... prints the name nearest to TYPED when
# it is near enough to be what was meant, as the programs' own option hints
# judge it (platform/nearest_name.h: edits, a swap of neighbours counting
# one; 1 for a name of up to 4 characters, 2 up to 8, 3 beyond; a typed
# start of a name counts as near), else nothing.
nearest_name() {
  local typed=$1
  shift
  awk -v typed="$typed" 'BEGIN {
    n = length(typed); allowed = n <= 4 ? 1 : n <= 8 ? 2 : 3; best = ""; best_edits = allowed + 1
    a = tolower(typed)
    for (k = 1; k < ARGC; k++) {
      b = tolower(ARGV[k]); m = length(b)
      if (n >= 3 && n < m && substr(b, 1, n) == a) { edits = 1 }
      else {
        for (i = 0; i <= n; i++) d[i, 0] = i
        for (j = 0; j <= m; j++) d[0, j] = j
        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) {
          cost = substr(a, i, 1) == substr(b, j, 1) ? 0 : 1
          v = d[i - 1, j] + 1; if (d[i, j - 1] + 1 < v) v = d[i, j - 1] + 1
          if (d[i - 1, j - 1] + cost < v) v = d[i - 1, j - 1] + cost
          if (i > 1 && j > 1 && substr(a, i, 1) == substr(b, j - 1, 1) && substr(a, i - 1, 1) == substr(b, j, 1) &&
              d[i - 2, j - 2] + 1 < v) v = d[i - 2, j - 2] + 1
          d[i, j] = v
        }
        edits = d[n, m]
      }
      if (edits < best_edits) { best = ARGV[k]; best_edits = edits }
    }
    if (best != "") print best
  }' "$@"
}

# " (did you mean NAME?)" or nothing.
did_you_mean() {
  local near
  near=$(nearest_name "$@")
  [ -z "$near" ] || printf ' (did you mean %s?)' "$near"
}
