#!/usr/bin/env bash
# The programs reach the machine only through platform/machine/ and
# display/ (and the shared terrain/): none includes SDL, the run, a host,
# the x-ray or another program's code; a program's main.cpp calls
# platform/run.h. The platform and the terrain name no program.
set -euo pipefail
root=${1:?source root}
fail=0
for prog in brenna quillo dorvex talpin display terrain; do
  [ -d "$root/$prog" ] || continue
  while IFS= read -r hit; do
    echo "layering: $hit"; fail=1
  done < <(grep -rnE '#include *[<"](SDL|platform/(window|headless|bench|page|xray|run/)|CLI/)' "$root/$prog" --include='*.h' --include='*.cpp' --include='*.inl' | grep -v '/main.cpp:' || true)
  for other in brenna quillo dorvex talpin; do
    [ "$other" = "$prog" ] && continue
    while IFS= read -r hit; do
      echo "layering: $hit"; fail=1
    done < <(grep -rnE "#include *\"$other/" "$root/$prog" --include='*.h' --include='*.cpp' --include='*.inl' || true)
  done
done
if grep -rnE '#include *"(brenna|quillo|dorvex|talpin)/' "$root/display" "$root/terrain" "$root/platform" 2>/dev/null; then fail=1; fi
# Shared code knows no program: what one program needs (its bench flight,
# its colours) it supplies itself. Comments may name them.
for file in $(grep -rlE 'brenna|quillo|dorvex|talpin' "$root/platform" "$root/terrain" \
                --include='*.h' --include='*.cpp' --include='*.inl' 2>/dev/null || true); do
  while IFS= read -r hit; do
    echo "layering: a program named in shared code: $file:$hit"; fail=1
  done < <(sed 's#//.*##' "$file" | grep -nE '\b(brenna|quillo|dorvex|talpin)\b' || true)
done
[ $fail -eq 0 ] && echo "layering ok"
exit $fail
