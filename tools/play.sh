#!/usr/bin/env bash
# Sets up what is missing, builds the suite and runs one program (brenna
# unless another is named) in a window. With no display it runs the program
# headless instead and writes screenshots into out/.
#   tools/play.sh [brenna|quillo|dorvex|talpin] [platform options...]
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'TEXT'
Usage: tools/play.sh [PROGRAM] [OPTIONS...]

Installs what playing needs (Debian packages, only those missing), builds
PROGRAM and runs it in a window; with no display, runs it headless for 120
frames and writes three screenshots into out/.

  PROGRAM    brenna (the default), quillo, dorvex or talpin
  OPTIONS    the program's own options, e.g. --scale 2, --fullscreen,
             --record session.rec; build/PROGRAM --help lists them all,
             with the program's keys and the window's keys

Examples:
  tools/play.sh
  tools/play.sh dorvex --scaling fit --fullscreen
TEXT
}
case "${1:-}" in -h|--help) usage; exit 0;; esac
# The arguments are checked before anything is installed.
program=brenna
case "${1:-}" in
  ""|-*) ;;   # options alone go to brenna
  brenna|quillo|dorvex|talpin) program=$1; shift ;;
  *) . tools/nearest_name.sh
     echo "play.sh: unknown program '$1'$(did_you_mean "$1" brenna quillo dorvex talpin)" \
          "(brenna, quillo, dorvex or talpin); see --help" >&2
     exit 2;;
esac
tools/deps.sh play

# A new tree builds only the programs (no test libraries needed); a tree
# that tools/test.sh configured keeps its tests.
testing=()
[ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${testing[@]}" >/dev/null
cmake --build build -j"$(nproc)" --target "$program"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/"$program" "$@"
fi

mkdir -p out
script=out/"$program"-demo.txt
case "$program" in
  dorvex) printf '1 down F1\n1 up F1\n20 mouse 300 -40\n' ;;
  brenna) printf '1 down F1\n3 up F1\n40 down Right\n85 up Right\n' ;;
  *)      printf '1 down F1\n3 up F1\n40 down Left\n70 up Left\n' ;;
esac > "$script"
echo "no display: running $program headless"
build/"$program" --headless --frames 120 --input "$script" \
  --screenshot 30:out/"$program"-030.png --screenshot 60:out/"$program"-060.png \
  --screenshot 120:out/"$program"-120.png "$@"
echo "screenshots written to out/$program-030.png, out/$program-060.png, out/$program-120.png"
