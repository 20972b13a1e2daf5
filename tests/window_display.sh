# Sourced by the window tests: a virtual display of their own and bounded
# waits for the states a window shows. Nothing here sleeps on a guess; a
# wait polls for its state until a deadline and then names what it missed.
#   start_display WORK_FOLDER [WxH]  a fresh WORK_FOLDER and Xvfb on a free display
#                                (1280x1024) keeping its screen there; DISPLAY set,
#                                $session_out in the folder
#   start_window_manager         openbox on it, as a desktop has one (skipped
#                                without openbox), once it manages windows
#   wait_until WHAT COMMAND...   polls COMMAND, fails naming WHAT after 30 s
#   find_window NAME             sets $window to the mapped, viewable window
#   focus_window                 gives it the keyboard
# The caller sets $session to the program's process id once started; its
# output goes to $session_out.
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "no Xvfb or xdotool: skipped"; exit 77; }

# A wait polls for its state until this many seconds have passed: well
# inside the tests' time limit (120 s), so a state that never comes is
# named, and far above what two busy cores need (a few seconds).
deadline_seconds=90
# The display libraries keep a few allocations to the end of the process;
# under the sanitizer build those are not ours to report.
window_asan="detect_leaks=0:${ASAN_OPTIONS:-}"
session=
session_out=/dev/null
window=

wait_until() {
  local what=$1; shift
  local limit=$((SECONDS + deadline_seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$limit" ] || { echo "timed out waiting for $what (title: '$(title)')"; cat "$session_out"; exit 1; }
    sleep 0.05
  done
}

title() { [ -n "$window" ] && xdotool getwindowname "$window" 2>/dev/null || true; }

# Also when the test itself is stopped (ctest's time limit): nothing it
# started may go on writing into its folder after it.
stop_display() {
  if [ -n "$session" ]; then kill "$session" 2>/dev/null || true; wait "$session" 2>/dev/null || true; fi
  if [ -n "${window_manager:-}" ]; then kill "$window_manager" 2>/dev/null || true; wait "$window_manager" 2>/dev/null || true; fi
  if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
}

start_display() {
  local work=$1 size=${2:-1280x1024}
  rm -rf "$work" && mkdir -p "$work"
  session_out=$work/session.out
  # Xvfb picks a free display and tells its number on the descriptor given.
  exec 3> >(cat > "$work/display")
  Xvfb -displayfd 3 -screen 0 "${size}x24" -fbdir "$work" -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xvfb=$!
  trap stop_display EXIT
  trap 'exit 1' INT TERM HUP
  local i
  local limit=$((SECONDS + deadline_seconds))
  until [ -s "$work/display" ]; do
    [ "$SECONDS" -lt "$limit" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.05
  done
  export DISPLAY=":$(head -1 "$work/display")"
  unset WAYLAND_DISPLAY
}

# xdotool's --sync on its own also finds the window before it is mapped,
# and a focus request for an unmapped window is refused (BadMatch).
find_window() {
  window=$(timeout "$deadline_seconds" xdotool search --sync --onlyvisible --limit 1 --name "^$1") ||
    { echo "no window mapped"; cat "$session_out"; exit 1; }
}

# The X server may still refuse the focus right after mapping: only that
# request is retried.
is_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
try_focus() { xdotool windowfocus "$window" 2>/dev/null || true; is_focused; }
focus_window() { wait_until "the focus" try_focus; }

session_ended() { ! kill -0 "$session" 2>/dev/null; }

window_manager_up() { [ "$(python3 "$(dirname "${BASH_SOURCE[0]}")/xvfb_screen.py" - wm)" = yes ]; }
start_window_manager() {
  command -v openbox >/dev/null || { echo "no openbox: skipped"; exit 77; }
  # Its own home: window tests run side by side, and openboxes making one
  # user's cache and config folders at once can trip over each other.
  local home
  home=$(dirname "$session_out")/openbox-home
  mkdir -p "$home"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
    openbox --sm-disable > "$(dirname "$session_out")/openbox.log" 2>&1 &
  window_manager=$!
  wait_until "the window manager" window_manager_or_its_end
}
# A window manager that ended (its log says why) is named at once.
window_manager_or_its_end() {
  kill -0 "$window_manager" 2>/dev/null ||
    { echo "the window manager ended: $(cat "$(dirname "$session_out")/openbox.log")"; exit 1; }
  window_manager_up
}
