#!/usr/bin/env bash
# Makes the README's x-ray animations, doc/images/PROGRAM-xray.gif: one
# frame of a golden recording (tests/recordings/golden/) drawn stroke by
# stroke with the overlays, a picture every Nth stroke that changes the page
# (N chosen for about 100 pictures), so that each GIF stays well under 1 MB.
# The recording is played headless with the seed,
# refresh rate and VBE version it names.
#   tools/make_xray_gifs.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target brenna quillo dorvex talpin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p doc/images
# program:recording:frame:every
for entry in brenna:brenna-roll:80:12 quillo:quillo-turning:90:6 dorvex:dorvex-flight:70:42 \
             talpin:talpin-steering:60:12; do
  IFS=: read -r program recording frame every <<< "$entry"
  rec=tests/recordings/golden/$recording.rec
  setting() { sed -n "s/^#@ $1 //p" "$rec"; }
  gif=doc/images/$program-xray.gif
  "$build/$program" --headless --input "$rec" --seed "$(setting seed)" --refresh "$(setting refresh)" \
    --vbe "$(setting vbe)" --frames "$frame" --xray "$frame:$work/$program" --xray-every "$every" \
    --xray-gif "$gif.new" >/dev/null
  mv "$gif.new" "$gif"
  echo "$gif ($(du -k "$gif" | cut -f1) KB): frame $frame of $rec, $(grep -vc '^#' "$work/$program/strokes.txt") strokes"
done
