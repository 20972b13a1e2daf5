#!/usr/bin/env bash
# A headless run and a bench run never load SDL: the window host is a
# module the run opens only for a window. The dynamic loader's own account
# of what it opened (LD_DEBUG=libs) is what is read.
#   check_headless_without_sdl.sh PROGRAM...
set -euo pipefail
fail=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/headless-sdl.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for exe in "$@"; do
  for run in "--headless --frames 2" "--bench 2"; do
    # shellcheck disable=SC2086
    if ! (cd "$scratch" && LD_DEBUG=libs "$exe" $run >/dev/null 2>"$scratch/loaded.txt"); then
      echo "$(basename "$exe") $run failed: $(grep -v '^ *[0-9]*:' "$scratch/loaded.txt" | head -3)"; fail=1
    elif grep -qi 'sdl' "$scratch/loaded.txt"; then
      echo "$(basename "$exe") $run loaded SDL: $(grep -i -m1 'sdl' "$scratch/loaded.txt")"; fail=1
    fi
  done
done
[ $fail -eq 0 ] && echo "no SDL in headless or bench runs"
exit $fail
