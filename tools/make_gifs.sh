#!/usr/bin/env bash
# Makes the README's animated pictures, doc/images/PROGRAM.gif, from
# recordings kept in tests/recordings/golden/. Each recording is verified
# frame by frame while its GIF is written, so the README only ever shows
# what the current build draws; a recording that no longer verifies stops
# the script and leaves the old GIF in place.
#   tools/make_gifs.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target brenna quillo dorvex talpin

mkdir -p doc/images
for pair in brenna:brenna-roll quillo:quillo-turning dorvex:dorvex-flight talpin:talpin-steering; do
  program=${pair%%:*}
  recording=tests/recordings/golden/${pair#*:}.rec
  gif=doc/images/$program.gif
  # 25 pictures a second at most: smooth enough, and half the size of 50.
  "$build/$program" --verify "$recording" --gif "$gif.new" --gif-fps 25 >/dev/null || {
    rm -f "$gif.new"
    echo "make_gifs.sh: $recording no longer verifies: $build/$program --verify $recording --diff-dir DIR shows why" >&2
    exit 1
  }
  mv "$gif.new" "$gif"
  echo "$gif ($(du -k "$gif" | cut -f1) KB) from $recording"
done
