#!/usr/bin/env bash
# The developer scripts that take a name from a list refuse a mistyped one
# with status 2, naming the nearest (or none when nothing is near), before
# they install or build anything.
#   script_names.sh SOURCE_DIR
set -uo pipefail
cd "$1"
failures=0
check() {  # $1 expected message, then the command
  local expected=$1 got status
  shift
  got=$("$@" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 2 ] || { echo "FAIL: $* ended with $status, not 2"; failures=$((failures + 1)); }
  [ "$got" = "$expected" ] || { echo "FAIL: $*: '$got', not '$expected'"; failures=$((failures + 1)); }
}
check "play.sh: unknown program 'brena' (did you mean brenna?) (brenna, quillo, dorvex or talpin); see --help" \
  tools/play.sh brena
check "play.sh: unknown program 'TALPN' (did you mean talpin?) (brenna, quillo, dorvex or talpin); see --help" \
  tools/play.sh TALPN
check "play.sh: unknown program 'xyzzy' (brenna, quillo, dorvex or talpin); see --help" tools/play.sh xyzzy
check "web.sh: unknown action 'tset' (did you mean test?) (serve, build or test)" tools/web.sh tset
[ "$failures" -eq 0 ]
