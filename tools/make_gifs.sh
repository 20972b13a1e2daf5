#!/usr/bin/env bash
# Makes the README's animated pictures, doc/images/PROGRAM.gif, from
# recordings kept in tests/recordings/golden/. Each recording is verified
# frame by frame, whole, while its GIF is written, so the README only ever
# shows what the current build draws; a recording that no longer verifies
# stops the script and leaves the old GIF in place.
#   tools/make_gifs.sh [BUILD_FOLDER]      (default: build)
#
# Each GIF is a cut of its recording (--gif-from / --gif-to), starting at
# frame 3, the first shown in colour: the programs start with a black
# palette, the recordings press F1 at frame 1, and viewers that do not
# animate show the GIF's first picture. 10 pictures a second (every 6th
# frame at 60 Hz, 10 hundredths each) keeps the four under 3 MB: nearly
# every pixel of these pictures changes between two of them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target brenna quillo dorvex talpin

mkdir -p doc/images
total=0
#     program recording       from to
for clip in "brenna brenna-roll     3 92" \
            "quillo quillo-turning  3 92" \
            "dorvex dorvex-glide    3 92" \
            "talpin talpin-steering 3 62"; do
  read -r program name from to <<<"$clip"
  recording=tests/recordings/golden/$name.rec
  gif=doc/images/$program.gif
  "$build/$program" --verify "$recording" --gif "$gif.new" --gif-fps 10 --gif-from "$from" --gif-to "$to" >/dev/null || {
    rm -f "$gif.new"
    echo "make_gifs.sh: $recording no longer verifies: $build/$program --verify $recording --diff-dir DIR shows why" >&2
    exit 1
  }
  mv "$gif.new" "$gif"
  size=$(stat -c %s "$gif")
  total=$((total + size))
  echo "$gif ($((size / 1024)) KB, frames $from to $to of $recording)"
done
echo "all four: $((total / 1024)) KB"
