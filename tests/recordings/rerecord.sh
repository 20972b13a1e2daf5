#!/usr/bin/env bash
# Makes kept recordings again after a change that alters pictures on
# purpose: each is replayed headless from its own input, with the seed,
# refresh rate and VBE version it names, for as long as it ran, and written
# anew with its hashes (and every 30th picture). Look at what changed
# first: PROGRAM --verify FILE --diff-dir DIR.
#   tests/recordings/rerecord.sh BUILD_FOLDER golden/NAME.rec ...
# A recording made in the window comes back as a headless one: the same
# input at the same frames, without the pause notes.
set -euo pipefail
build=$1
shift
for recording in "$@"; do
  header() { sed -n "s/^#@ $1 //p" "$recording" | head -1; }
  program=$(header program)
  end=$(header end)
  args=(--headless --seed "$(header seed)" --refresh "$(header refresh)" --vbe "$(header vbe)")
  # A run that was stopped ran to its last frame; one that ended by itself
  # ends by itself again.
  case "$end" in *stopped) args+=(--frames "${end%% *}") ;; esac
  tmp=$(mktemp -d)
  "$build/$program" "${args[@]}" --input "$recording" --record "$tmp/new.rec" --record-pictures 30 || true
  "$build/$program" --verify "$tmp/new.rec" >/dev/null
  mv "$tmp/new.rec" "$recording"
  mv "$tmp/new.rec.pictures" "$recording.pictures"
  rmdir "$tmp"
  echo "$recording: $(grep -c '^#@ frame ' "$recording") frames"
done
