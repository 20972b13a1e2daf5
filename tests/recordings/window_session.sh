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
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
unset WAYLAND_DISPLAY

# The display libraries keep a few allocations to the end of the process;
# under the sanitizer build those are not ours to report.
ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" \
  "$program" --record "$work/session.rec" --scale 1 > "$work/session.out" 2>&1 &
session=$!
window=$(xdotool search --sync --limit 1 --name "^$name")
xdotool windowfocus --sync "$window"
sleep 0.5

hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
case "$name" in
  dorvex)
    # Mouse flight, then Esc: the exit picture waits for a key, whose code
    # ('a', 97) becomes the exit status.
    xdotool key F1
    sleep 0.3
    for _ in $(seq 6); do xdotool mousemove_relative -- 0 -15; sleep 0.05; done
    xdotool key Pause
    sleep 0.2
    xdotool mousemove_relative -- 20 0
    xdotool key period
    sleep 0.2
    xdotool key Pause
    for _ in $(seq 6); do xdotool mousemove_relative -- 12 0; sleep 0.05; done
    sleep 0.3
    xdotool key Escape
    sleep 0.5
    xdotool key a
    expected_status=97
    advances=1
    ;;
  *)
    hold F1 0.1
    sleep 0.3
    hold Left 0.4
    xdotool key Pause            # held between frames from here
    sleep 0.3
    xdotool key period           # exactly one frame
    sleep 0.2
    xdotool keydown Right        # held back while paused ...
    sleep 0.2
    xdotool key period           # ... and applied with the next frame run
    sleep 0.2
    xdotool keyup Right
    sleep 0.2
    xdotool key period
    sleep 0.3                    # each key its own batch of events, even on a busy machine
    xdotool key Pause            # running again
    sleep 0.3
    hold Home 0.3
    xdotool key Escape
    expected_status=0
    advances=3
    ;;
esac
for _ in $(seq 50); do kill -0 "$session" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$session" 2>/dev/null; then echo "the window did not end on Esc"; exit 1; fi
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
