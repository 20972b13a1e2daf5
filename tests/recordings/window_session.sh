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
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "no Xvfb or xdotool: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"

# Xvfb picks a free display and tells its number on the descriptor given.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
session=
cleanup() {
  [ -n "$session" ] && kill "$session" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY

# Every wait below is for a state the window shows, bounded; nothing
# hangs on a timing guess. The title names a pause and its frame, and a
# wait for a key.
deadline_polls=600   # 30 s in steps of 0.05 s
wait_until() {       # wait_until WHAT COMMAND...
  local what=$1; shift
  for _ in $(seq "$deadline_polls"); do "$@" && return 0; sleep 0.05; done
  echo "timed out waiting for $what (title: '$(title)')"; cat "$work/session.out"; exit 1
}
title() { xdotool getwindowname "$window" 2>/dev/null || true; }
held_frame() { title | sed -n 's/.*paused at frame \([0-9]*\).*/\1/p'; }
is_paused() { [ -n "$(held_frame)" ]; }
is_running() { [ -z "$(held_frame)" ]; }
held_past() { local f; f=$(held_frame); [ -n "$f" ] && [ "$f" -gt "$1" ]; }
waits_for_key() { title | grep -q "press a key"; }
is_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
# The X server refuses a focus request until the window is viewable, and
# may still refuse one right after: only that request is retried.
focus() { xdotool windowfocus "$window" 2>/dev/null || true; is_focused; }
pause() { xdotool key Pause; wait_until "the pause" is_paused; }
resume() { xdotool key Pause; wait_until "the resume" is_running; }
advance() {  # one frame while paused
  local before; before=$(held_frame)
  xdotool key period
  wait_until "frame $before to pass" held_past "$before"
}

# The display libraries keep a few allocations to the end of the process;
# under the sanitizer build those are not ours to report.
ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" \
  "$program" --record "$work/session.rec" --scale 1 > "$work/session.out" 2>&1 &
session=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --limit 1 --name "^$name") ||
  { echo "no window mapped"; cat "$work/session.out"; exit 1; }
wait_until "the focus" focus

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
ended() { ! kill -0 "$session" 2>/dev/null; }
wait_until "the window to end on Esc" ended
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
