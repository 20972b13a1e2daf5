#!/usr/bin/env bash
# F5, F6 held and the recording in a window on a virtual display, driven by
# xdotool: F5 writes quillo-0001.state beside the screenshots, which a
# headless run loads; F6 held for a second runs time backwards (the title
# names the frame shown), and on release the run goes on; the recording
# made meanwhile keeps the timeline lived last and verifies headless.
#   window_states.sh PROGRAM_EXECUTABLE WORK_FOLDER
# Exit 0 when all holds, 1 when not, 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
program=$1
work=$2
name=$(basename "$program")
source "$(dirname "$0")/../window_display.sh"
start_display "$work"

rewound_frame() { title | sed -n 's/.*rewinding, frame \([0-9]*\).*/\1/p'; }
is_rewinding() { [ -n "$(rewound_frame)" ]; }
not_rewinding() { [ -z "$(rewound_frame)" ]; }
state_written() { [ -s "$work/$name-0001.state" ]; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

(cd "$work" && ASAN_OPTIONS=$window_asan exec "$program" --record session.rec --scale 1 > session.out 2>&1) &
session=$!
find_window "$name"
focus_window

hold F1 0.1
hold Left 0.5
xdotool key F5
wait_until "the state file" state_written
hold Right 0.5
xdotool keydown F6
wait_until "the rewind" is_rewinding
sleep 1
first=$(rewound_frame)
xdotool keyup F6
wait_until "the rewind to end" not_rewinding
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
echo "rewound from about frame $first; the recording ends at frame $last"
env -u DISPLAY "$program" --verify "$rec" --diff-dir "$work/diff"
# The state F5 wrote goes on headless, and a recording of that verifies
# from it.
state="$work/$name-0001.state"
env -u DISPLAY "$program" --headless --load-state "$state" --frames 5000 --record "$work/loaded.rec" > /dev/null
env -u DISPLAY "$program" --verify "$work/loaded.rec" --load-state "$state" > /dev/null
