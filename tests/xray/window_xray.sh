#!/usr/bin/env bash
# The x-ray in a recorded window session on a virtual display, driven by
# xdotool: F8 replays a frame stroke by stroke, the keys step through it,
# Esc and F8 leave it, and the program goes on. The recording then verifies
# headless frame for frame, so neither the logging nor the replay changed a
# frame, and it holds none of the keys the x-ray took.
#   window_xray.sh PROGRAM_EXECUTABLE WORK_FOLDER
# Exit 0 when verified, 1 when not, 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
program=$1
work=$2
name=$(basename "$program")
source "$(dirname "$0")/../window_display.sh"
start_display "$work"

# The title names the stroke shown and the frame's total while replaying.
stroke() { title | sed -n 's/.* x-ray of frame [0-9]*: stroke \([0-9]*\)\/.*/\1/p'; }
total() { title | sed -n 's/.* x-ray of frame [0-9]*: stroke [0-9]*\/\([0-9]*\).*/\1/p'; }
replaying() { [ -n "$(stroke)" ]; }
left_xray() { local t; t=$(title); [ -n "$t" ] && [[ "$t" != *x-ray* ]]; }
at_stroke() { [ "$(stroke)" = "$1" ]; }
at_last() { [ -n "$(stroke)" ] && [ "$(stroke)" = "$(total)" ]; }
one_before_last() { [ -n "$(stroke)" ] && [ "$(stroke)" -eq "$(($(total) - 1))" ]; }

ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" \
  "$program" --record "$work/session.rec" --scale 1 > "$session_out" 2>&1 &
session=$!
find_window "$name"
focus_window

xdotool key F8
wait_until "the x-ray's replay" replaying
xdotool key End
wait_until "the last stroke" at_last
xdotool key Left
wait_until "one stroke back" one_before_last
xdotool key Home
wait_until "the picture before the first stroke" at_stroke 0
xdotool key Right
wait_until "the first stroke" at_stroke 1
xdotool key Escape   # leaves the x-ray; the program never sees it
wait_until "the x-ray to end on Esc" left_xray
xdotool key F8
wait_until "a second replay" replaying
xdotool key Up Down space F8
wait_until "the x-ray to end on F8" left_xray

xdotool key Escape
expected_status=0
if [ "$name" = dorvex ]; then
  # Esc shows the exit picture and waits for a key, whose code ('a', 97)
  # becomes the exit status.
  wait_until "the exit picture's key wait" eval 'title | grep -q "press a key"'
  xdotool key a
  expected_status=97
fi
wait_until "the window to end on Esc" session_ended
status=0
wait "$session" || status=$?
session=
[ "$status" -eq "$expected_status" ] || { echo "the session ended with $status, not $expected_status"; cat "$session_out"; exit 1; }

rec="$work/session.rec"
if grep -E "^[0-9]+ (down|up) (Right|Left|Home|End|Up|Down|Space|F8)$" "$rec"; then
  echo "keys the x-ray took reached the recording"; exit 1
fi
[ "$(grep -c ' down Esc$' "$rec")" -eq 1 ] || { echo "not exactly one Esc reached the program"; cat "$rec"; exit 1; }
env -u DISPLAY "$program" --verify "$rec" --diff-dir "$work/diff"
