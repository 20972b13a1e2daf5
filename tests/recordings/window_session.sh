#!/usr/bin/env bash
# A window session on a virtual display, driven by xdotool, recorded with
# --record and then verified headless: what the window showed, a replay
# without it must show too, frame for frame, including frames run one at
# a time while paused.
#   window_session.sh PROGRAM_EXECUTABLE WORK_FOLDER
# Exit 0 when verified, 1 when not, 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
program=$1
work=$2
name=$(basename "$program")
source "$(dirname "$0")/../window_display.sh"
start_display "$work"

# The title names a pause and the frame it holds, and a wait for a key.
held_frame() { title | sed -n 's/.*paused at frame \([0-9]*\).*/\1/p'; }
is_paused() { [ -n "$(held_frame)" ]; }
is_running() { [ -z "$(held_frame)" ]; }
held_past() { local f; f=$(held_frame); [ -n "$f" ] && [ "$f" -gt "$1" ]; }
waits_for_key() { title | grep -q "press a key"; }
pause() { xdotool key Pause; wait_until "the pause" is_paused; }
resume() { xdotool key Pause; wait_until "the resume" is_running; }
advance() {  # one frame while paused
  local before; before=$(held_frame)
  xdotool key period
  wait_until "frame $before to pass" held_past "$before"
}

ASAN_OPTIONS=$window_asan "$program" --record "$work/session.rec" --scale 1 > "$work/session.out" 2>&1 &
session=$!
find_window "$name"
focus_window

hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
case "$name" in
  dorvex)
    # Mouse flight, then Esc: the exit picture waits for a key, whose code
    # ('a', 97) becomes the exit status.
    xdotool key F1
    for _ in $(seq 6); do xdotool mousemove_relative -- 0 -15; sleep 0.05; done
    pause
    xdotool mousemove_relative -- 20 0
    advance
    resume
    for _ in $(seq 6); do xdotool mousemove_relative -- 12 0; sleep 0.05; done
    xdotool key Escape
    wait_until "the exit picture's key wait" waits_for_key
    xdotool key a
    expected_status=97
    advances=1
    ;;
  *)
    hold F1 0.1
    hold Left 0.4
    pause                        # held between frames from here
    advance                      # exactly one frame
    xdotool keydown Right        # held back while paused ...
    advance                      # ... and applied with the next frame run
    xdotool keyup Right
    advance
    resume
    hold Home 0.3
    xdotool key Escape
    expected_status=0
    advances=3
    ;;
esac
# The session ends by itself; a bounded wait names a window that did not.
wait_until "the window to end on Esc" session_ended
status=0
wait "$session" || status=$?
session=
[ "$status" -eq "$expected_status" ] || { echo "the session ended with $status, not $expected_status"; cat "$work/session.out"; exit 1; }

rec="$work/session.rec"
for line in "#@ pause " "#@ advance " "#@ resume " "#@ end "; do
  grep -q -- "$line" "$rec" || { echo "the recording has no '$line' line"; cat "$rec"; exit 1; }
done
[ "$(grep -c '^#@ advance ' "$rec")" -eq "$advances" ] || { echo "not $advances frame advances recorded"; exit 1; }
env -u DISPLAY "$program" --verify "$rec" --diff-dir "$work/diff"
