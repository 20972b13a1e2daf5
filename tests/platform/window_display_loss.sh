#!/usr/bin/env bash
# A window session whose display goes away ends cleanly, whatever took it:
#   window_display_loss.sh CASE QUILLO WORK_FOLDER [DESTROY_WINDOW]
# CASE: server_killed (the Xvfb ends), client_killed (xdotool windowkill,
# as xkill does: the server drops the connection), destroyed (another
# client destroys the window), hangup (SIGHUP, the terminal closed).
# Each time: one line saying what happened and the documented status (1,
# or 129 for SIGHUP); the recording verifies to the frame the line names;
# the GIF is whole; no temporary file is left.
# Exit 0 when it holds, 1 when not, 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
case=$1 quillo=$2 work=$3 destroy=${4:-}
source "$(dirname "$0")/../window_display.sh"
start_display "$work" 1280x1024
cd "$work"

ASAN_OPTIONS=$window_asan "$quillo" --record r.rec --gif g.gif 2> "$session_out" &
session=$!
find_window quillo
# A few frames are in the recording's temporary file before the display goes.
has_frames() { grep -qs '^#@ frame 3 ' .r.rec.*.tmp; }
wait_until "three recorded frames" has_frames
case $case in
  server_killed) kill "$xvfb"; xvfb= ;;
  client_killed) xdotool windowkill "$window" ;;
  destroyed) "$destroy" "$window" ;;
  hangup) kill -HUP "$session" ;;
esac
wait_until "the end of the session" session_ended
status=0; wait "$session" || status=$?; session=
want=1 line='quillo: the X connection was lost; the run ended at frame [0-9]+$'
case $case in
  destroyed) line='quillo: the X server reported Bad[A-Za-z]+ \(error [0-9]+\): the window is gone; the run ended at frame [0-9]+$' ;;
  hangup) want=129 line='quillo: stopped by SIGHUP at frame [0-9]+$' ;;
esac
fail() { echo "$case: $*"; cat "$session_out"; ls -a; exit 1; }
[ "$status" = "$want" ] || fail "status $status, not $want"
[ "$(wc -l < "$session_out")" = 1 ] && grep -Eq "$line" "$session_out" || fail "not the one line wanted"
frame=$(grep -Eo '[0-9]+$' "$session_out")
[ -z "$(ls -A | grep '\.tmp$' || true)" ] || fail "a temporary file is left"
verified=$(ASAN_OPTIONS=$window_asan "$quillo" --verify r.rec 2>&1) || fail "the recording does not verify: $verified"
[ "$verified" = "verified $frame frames" ] || fail "verify says '$verified'"
python3 - g.gif <<'PY' || fail "the GIF is not whole"
import sys
d = open(sys.argv[1], 'rb').read()
sys.exit(0 if d[:6] == b'GIF89a' and d[-1:] == b';' and len(d) > 800 else 1)
PY
echo "$case: status $status, $(cat "$session_out")"
