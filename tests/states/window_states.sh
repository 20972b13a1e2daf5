#!/usr/bin/env bash
# F5, F6 held and the recording in a window on a virtual display, driven by
# xdotool: F5 writes quillo-0001.state beside the screenshots, which a
# headless run loads; F6 held runs time backwards (the title names the
# frame shown), and on release the run goes on; the picture of the first
# frame after the release, on the screen and in an F12 screenshot, is the
# one shown at that frame before the rewind (every frame shown was kept by
# --capture); the recording made meanwhile keeps the timeline lived last
# and verifies headless.
#   window_states.sh PROGRAM_EXECUTABLE WORK_FOLDER
# Exit 0 when all holds, 1 when not, 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
program=$1
work=$2
name=$(basename "$program")
source "$(dirname "$0")/../window_display.sh"
start_display "$work"

rewound_frame() { title | sed -n 's/.*rewinding, frame \([0-9]*\).*/\1/p'; }
paused_frame() { title | sed -n 's/.*paused at frame \([0-9]*\).*/\1/p'; }
is_rewinding() { [ -n "$(rewound_frame)" ]; }
is_paused() { [ -n "$(paused_frame)" ] && [ -z "$(rewound_frame)" ]; }
state_written() { [ -s "$work/$name-0001.state" ]; }
screenshot_written() { [ -s "$work/$name-0001.png" ]; }
shown_frame() { [ -e "$work/lived/$(printf 'frame-%06d.png' "$1")" ]; }  # --capture keeps each whole
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
screen() { python3 "$(dirname "$0")/../xvfb_screen.py" "$work/Xvfb_screen0" "$@"; }

(cd "$work" && ASAN_OPTIONS=$window_asan exec "$program" --record session.rec --capture lived --scale 1 \
   > session.out 2>&1) &
session=$!
find_window "$name"
focus_window

xdotool key F1 F1   # the picture shows
lit() { eval "$(xdotool getwindowgeometry --shell "$window")"; [ "$(screen lit "$X" "$Y" "$WIDTH" "$HEIGHT")" -gt 1000 ]; }
wait_until "the picture" lit
hold Left 0.5
xdotool key F5
wait_until "the state file" state_written
hold Right 0.5
# Paused past frame 40 (a busy machine shows fewer frames a second), so
# that the first frame after the release stays on the screen: F6 goes
# down, and one frame (.) reaches the point where the rewind starts.
wait_until "frame 40" shown_frame 40
xdotool key F11
wait_until "the pause" is_paused
from=$(paused_frame)
xdotool keydown F6
xdotool key period
wait_until "the rewind" is_rewinding
far_enough() { [ "$(rewound_frame)" -le $((from - 20)) ] 2> /dev/null; }
wait_until "the rewind to go 20 frames back" far_enough
# The frames shown so far, as shown; nothing is written while rewinding.
cp -r "$work/lived" "$work/lived-before"
xdotool keyup F6
# The title names the frame paused at before, until the run holds again.
paused_back() { is_paused && [ "$(paused_frame)" -lt "$from" ]; }
wait_until "the pause after the rewind" paused_back
after=$(paused_frame)
before_shot="$work/lived-before/$(printf 'frame-%06d.png' "$after")"
xdotool key F12
wait_until "the F12 screenshot" screenshot_written
cmp -s "$before_shot" "$work/$name-0001.png" ||
  { echo "frame $after after the rewind is not the picture shown at frame $after before it"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
shown_then() { screen lost "$X" "$Y" "$WIDTH" "$HEIGHT" "$before_shot" | grep -q "^0 of [1-9]"; }
wait_until "the screen to show frame $after as before ($(screen lost "$X" "$Y" "$WIDTH" "$HEIGHT" "$before_shot") lost)" shown_then
xdotool key F11
hold Home 0.3
xdotool key Escape
wait_until "the window to end on Esc" session_ended
status=0
wait "$session" || status=$?
session=
[ "$status" -eq 0 ] || { echo "the session ended with $status"; cat "$work/session.out"; exit 1; }

# The recording holds each frame once: those rewound over are gone.
rec="$work/session.rec"
frames=$(grep -c '^#@ frame ' "$rec")
last=$(sed -n 's/^#@ end \([0-9]*\) .*/\1/p' "$rec")
[ "$frames" -eq "$last" ] || { echo "$frames frame lines for a run that ended at frame $last"; exit 1; }
echo "rewound from frame $from to frame $((after - 1)); the recording ends at frame $last"
env -u DISPLAY "$program" --verify "$rec" --diff-dir "$work/diff"
# The state F5 wrote goes on headless, and a recording of that verifies
# from it.
state="$work/$name-0001.state"
env -u DISPLAY "$program" --headless --load-state "$state" --frames 5000 --record "$work/loaded.rec" > /dev/null
env -u DISPLAY "$program" --verify "$work/loaded.rec" --load-state "$state" > /dev/null
