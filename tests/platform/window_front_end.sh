#!/usr/bin/env bash
# The window front end's own limits, on a virtual display of 1280 x 1024:
#   window_front_end.sh screenshot_names BRENNA WORK_FOLDER
#     F12 takes the next free name after thousands of taken ones (and a
#     gap), leaves every taken file as it was and writes nothing else.
#   window_front_end.sh first_minute BRENNA WORK_FOLDER
#     The opening hint shows in the window but in no screenshot or frame
#     hash; the pointer stays free until a click, which is not passed on;
#     window keys and the Alt or Ctrl held with them never reach the
#     program; the keypad and main-row - = are recorded as the make codes
#     they send; --seed holds in the window.
#   window_front_end.sh scaling BRENNA WORK_FOLDER MODE X Y W H
#     --scaling MODE in a window resized to the whole 1280 x 1024 screen:
#     brenna's picture, which reaches all four edges, lights X Y W H.
#   window_front_end.sh shrunk BRENNA WORK_FOLDER
#     --scaling fit in a 600 x 450 window, smaller than the 800 x 600 mode:
#     every bright pixel of the paused picture (its F12 screenshot) still
#     lights the place it lands on; shrinking by dropping rows and columns
#     would lose brenna's one-pixel lines wherever they run along a dropped one.
#   window_front_end.sh fast_forward TALPIN WORK_FOLDER
#     F9 held runs talpin's 30,000 frames (8 min 20 s at 60 Hz) to its end
#     screen, which waits for a key; that key ('a', 97) is its status.
#   window_front_end.sh vbe_messages DORVEX WORK_FOLDER
#     dorvex --vbe 1.2 ends at once with its messages on the text screen:
#     the window keeps them up until a key, then ends with status 0.
#   window_front_end.sh gif_key PROGRAM WORK_FOLDER
#     Ctrl+F12 starts a GIF and stops it; the GIF is written whole beside
#     an existing one, and neither key reaches the recording.
#   window_front_end.sh config_keys BRENNA WORK_FOLDER
#     The user's config file remaps keys and sets options for a window run;
#     the command line wins: q sends Esc, a sends nothing, --scale 1 beats
#     the file's scale.
#   window_front_end.sh desktop_fit QUILLO WORK_FOLDER
#     On a 1366 x 768 desktop, where quillo's 1024 x 768 at 1x would run
#     off the bottom, the window is made smaller, 4:3, with room for a
#     title bar, and the picture fills it.
#   window_front_end.sh scale_clamp PROGRAM WORK_FOLDER WIDTH HEIGHT
#     --scale 16 is cut to the largest factor that fits the desktop: the
#     window settles at WIDTH x HEIGHT, with one note on stderr.
#   window_front_end.sh failure_box BRENNA WORK_FOLDER
#     Started as a launcher starts it (standard error not a terminal), a
#     window run that fails (a bad config line; the model missing) says so
#     on standard error at once and in a message box, which Return closes;
#     the status is the run's. A headless run that fails shows no box.
#   window_front_end.sh presses BRENNA WORK_FOLDER
#     Under a window manager, with real key presses held over frames: each
#     press of F1 is one toggle however long it is held (the hint says how
#     many presses are left right after each one, the held picture never
#     flashes), and the recording keeps one-frame taps; while paused, keys
#     pressed and let go never reach the program, one held goes in with the
#     next frame, and Esc ends the run at once with a recording that verifies.
#   window_front_end.sh raw_keys BRENNA WORK_FOLDER
#     --raw-keys: F1 held switches the palette on every frame, as the
#     original did: the picture comes and goes while it is held.
#   window_front_end.sh fullscreen BRENNA WORK_FOLDER
#     Under a window manager, fullscreen shows the largest 4:3 picture;
#     Ctrl+Enter cycles to stretch and to integer; --scaling integer keeps
#     whole factors there; capturing the mouse puts up a notice.
#   window_front_end.sh bare_fullscreen BRENNA WORK_FOLDER
#     With no window manager the window covers the screen itself, the
#     picture as large as under one; Alt+Enter brings the window back.
# Exit 0 when it holds, 1 when not, 77 (skipped) without Xvfb or xdotool
# (or, for the cases under a window manager, without openbox).
set -euo pipefail
case_name=$1
program=$2
work=$3
name=$(basename "$program")
source "$(dirname "$0")/../window_display.sh"
# A laptop's 1366 x 768 for the case that says so, else 1280 x 1024.
[ "$case_name" = desktop_fit ] && start_display "$work" 1366x768 || start_display "$work"

said() { grep -q -- "$1" "$session_out"; }
screen() { python3 "$(dirname "$0")/../xvfb_screen.py" "$work/Xvfb_screen0" "$@"; }
pointer_is() { [ "$(python3 "$(dirname "$0")/../xvfb_screen.py" - pointer)" = "$1" ]; }
# Pixels of the window's picture that are not black, as the screen shows them.
window_lit() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  screen lit "$X" "$Y" "$WIDTH" "$HEIGHT"
}
lit_above() { [ "$(window_lit)" -gt "$1" ]; }

screenshot_names() {
  local shots=$work/shots
  mkdir "$shots"
  # Taken: 1 to 3000 and 3002, as empty files a PNG writer would not leave.
  (cd "$shots" && for n in $(seq -f %04g 1 3000) 3002; do : > "$name-$n.png"; done)
  (cd "$shots" && ASAN_OPTIONS=$window_asan exec "$program" --scale 1 > "$session_out" 2>&1) &
  session=$!
  find_window "$name"
  focus_window
  xdotool key F12
  wait_until "the first screenshot" said "screenshot written to $name-3001.png"
  xdotool key F12
  wait_until "the second screenshot" said "screenshot written to $name-3003.png"
  kill "$session"
  local n
  for n in 3001 3003; do
    [ "$(head -c 8 "$shots/$name-$n.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
      { echo "$name-$n.png is not a PNG"; exit 1; }
  done
  [ "$(find "$shots" -type f -size +0 | wc -l)" -eq 2 ] || { echo "a taken file was written"; ls -l "$shots" | head; exit 1; }
  [ "$(find "$shots" -type f | wc -l)" -eq 3003 ] || { echo "files other than the two screenshots were left"; exit 1; }
}

first_minute() {
  local shots=$work/shots rec=$work/session.rec
  mkdir "$shots"
  (cd "$shots" && ASAN_OPTIONS=$window_asan exec "$program" --scale 1 --seed 5 --record "$rec" > "$session_out" 2>&1) &
  session=$!
  find_window "$name"
  focus_window
  pointer_is free || { echo "the pointer was taken at launch"; exit 1; }
  # The palette is black: only the hint lights the window.
  wait_until "the hint" lit_above 0
  local hint; hint=$(window_lit)
  xdotool key F10
  wait_until "the help" lit_above "$hint"
  xdotool key F10 F12
  wait_until "the screenshot" said "screenshot written to $name-0001.png"
  [ "$(python3 "$(dirname "$0")/../xvfb_screen.py" "$shots/$name-0001.png" png-lit)" -eq 0 ] ||
    { echo "the screenshot shows more than the black page"; exit 1; }
  xdotool mousemove --window "$window" 40 40 click 1
  wait_until "the pointer captured by a click" pointer_is grabbed
  xdotool key ctrl+F10
  wait_until "the pointer let go" pointer_is free
  xdotool key alt+Return alt+Return
  xdotool key KP_4 KP_6 KP_8 KP_2 KP_7 KP_1 KP_9 KP_3 minus equal alt
  xdotool key Escape
  wait_until "the window to end on Esc" session_ended
  local status=0
  wait "$session" || status=$?
  session=
  [ "$status" -eq 0 ] || { echo "ended with $status"; cat "$session_out"; exit 1; }
  grep -q "^#@ seed 5$" "$rec" || { echo "the recording does not keep --seed 5"; exit 1; }
  local expected keys
  expected=$(for k in Left Right Up Down Home End PgUp PgDn KpMinus KpPlus Alt; do echo "down $k"; echo "up $k"; done
             echo "down Esc")
  keys=$(grep -v '^#' "$rec" | awk '{print $2, $3}')
  [ "$keys" = "$expected" ] || { echo "recorded input:"; echo "$keys"; echo "expected:"; echo "$expected"; exit 1; }
  env -u DISPLAY "$program" --verify "$rec" > "$work/verify.out" 2>&1 || { cat "$work/verify.out"; exit 1; }
}

scaling() {
  local mode=$1 box="$2 $3 $4 $5"
  ASAN_OPTIONS=$window_asan "$program" --scaling "$mode" > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  focus_window
  xdotool key F1 F1   # the picture shows
  # The window may still take its own size after mapping: the move and size
  # go in again until the picture fills the box.
  lights_box() {
    xdotool windowmove "$window" 0 0 windowsize "$window" 1280 1024
    [ "$(screen box 0 0 1280 1024)" = "$box" ]
  }
  wait_until "the picture to light $box ($(screen box 0 0 1280 1024) now)" lights_box
}

shrunk() {
  (cd "$work" && ASAN_OPTIONS=$window_asan exec "$program" --scaling fit) > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  focus_window
  xdotool key F1 F1   # the picture shows
  xdotool windowmove "$window" 0 0 windowsize "$window" 600 450
  shows_picture() { [ "$(screen lit 0 0 600 450)" -gt 10000 ]; }
  wait_until "the picture at 600 x 450" shows_picture
  xdotool key Pause
  held() { title | grep -q "paused at frame"; }
  wait_until "the pause" held
  xdotool key F12
  shot=$work/$name-0001.png   # renamed into place whole
  written() { [ -s "$shot" ]; }
  wait_until "the F12 screenshot" written
  none_lost() { screen lost 0 0 600 450 "$shot" | grep -q "^0 of [1-9]"; }
  wait_until "every bright pixel to show ($(screen lost 0 0 600 450 "$shot") lost)" none_lost
}

waits_for_key() { title | grep -q "press a key"; }
ends_with() {
  wait_until "the window to end" session_ended
  local status=0
  wait "$session" || status=$?
  session=
  [ "$status" -eq "$1" ] || { echo "ended with $status, not $1"; cat "$session_out"; exit 1; }
}

# The end comes after some seconds here, and after a minute or two on two
# busy cores under the sanitizers: the wait is for the state, bounded
# well inside the test's time limit.
fast_forward() {
  ASAN_OPTIONS=$window_asan "$program" --scale 1 > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  focus_window
  xdotool keydown F9
  deadline_seconds=250 wait_until "the end screen" waits_for_key
  xdotool keyup F9 key a
  ends_with 97
  said "e0000000  400" || { echo "not talpin's end screen:"; cat "$session_out"; exit 1; }
}

vbe_messages() {
  ASAN_OPTIONS=$window_asan "$program" --vbe 1.2 > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  focus_window
  wait_until "the key wait" waits_for_key
  lit_above 0 || { echo "the messages are not on the screen"; exit 1; }
  session_ended && { echo "the window closed before a key"; exit 1; }
  xdotool key space
  ends_with 0
  said "Try UniVBE" || { echo "the messages did not reach standard output"; exit 1; }
}

gif_key() {
  local shots=$work/shots rec=$work/session.rec
  mkdir "$shots"
  : > "$shots/$name-0001.gif"
  (cd "$shots" && ASAN_OPTIONS=$window_asan exec "$program" --scale 1 --record "$rec" > "$session_out" 2>&1) &
  session=$!
  find_window "$name"
  focus_window
  xdotool key F1 F1 ctrl+F12
  # A few shown frames go into it: wait for the frame counter while paused.
  xdotool key Pause
  held() { title | grep -q "paused at frame"; }
  wait_until "the pause" held
  xdotool key period period period Pause ctrl+F12
  wait_until "the GIF" said "GIF written to $name-0002.gif"
  xdotool key Escape
  ends_with 0
  [ "$(head -c 6 "$shots/$name-0002.gif")" = GIF89a ] || { echo "not a GIF"; exit 1; }
  [ "$(tail -c 1 "$shots/$name-0002.gif" | od -An -tx1 | tr -d ' ')" = 3b ] || { echo "the GIF is not finished"; exit 1; }
  [ ! -s "$shots/$name-0001.gif" ] || { echo "the existing GIF was written over"; exit 1; }
  ! grep -v '^#' "$rec" | grep -q "Ctrl\|F12" || { echo "Ctrl or F12 reached the recording"; exit 1; }
}

# Shift+F12 twice: a lossless video, beside an existing one it does not
# touch.
video_key() {
  local shots=$work/shots
  mkdir "$shots"
  : > "$shots/$name-0001.mkv"
  (cd "$shots" && ASAN_OPTIONS=$window_asan exec "$program" --scale 1 > "$session_out" 2>&1) &
  session=$!
  find_window "$name"
  focus_window
  xdotool key F1 F1 shift+F12 Pause
  held() { title | grep -q "paused at frame"; }
  wait_until "the pause" held
  xdotool key period period period Pause shift+F12
  wait_until "the video" said "Video written: $name-0002.mkv"
  xdotool key Escape
  ends_with 0
  [ "$(head -c 4 "$shots/$name-0002.mkv" | od -An -tx1 | tr -d ' ')" = 1a45dfa3 ] || { echo "not a Matroska file"; exit 1; }
  [ ! -s "$shots/$name-0001.mkv" ] || { echo "the existing video was written over"; exit 1; }
}

config_keys() {
  local rec=$work/session.rec
  mkdir -p "$work/home/vesa_suite"
  printf '%s\n' "scale = 2" "[other]" "key = Q=Left" "[$name]" "key = Q=Esc" "key = A=none" > "$work/home/vesa_suite/config"
  XDG_CONFIG_HOME=$work/home ASAN_OPTIONS=$window_asan "$program" --scale 1 --record "$rec" > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  size_is() { [ "$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')" = 800x600 ]; }
  wait_until "the command line's scale" size_is
  focus_window
  xdotool key a Left q
  ends_with 0
  local keys; keys=$(grep -v '^#' "$rec" | awk '{print $2, $3}' | tr '\n' ' ')
  [ "$keys" = "down Left up Left down Esc " ] || { echo "recorded: $keys"; exit 1; }
}

desktop_fit() {
  ASAN_OPTIONS=$window_asan "$program" > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  size_is() { [ "$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')" = 960x720 ]; }
  wait_until "a 960x720 window" size_is
}

scale_clamp() {
  local width=$1 height=$2
  ASAN_OPTIONS=$window_asan "$program" --scale 16 > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  size_is() { [ "$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')" = "${width}x${height}" ]; }
  wait_until "a ${width}x${height} window" size_is
  kill "$session"
  wait "$session" 2>/dev/null || true
  session=
  [ "$(grep -c -- "--scale 16 does not fit the desktop" "$session_out")" -eq 1 ] ||
    { echo "not one note about the scale:"; cat "$session_out"; exit 1; }
}

# The box, focused: the top-level window titled with the program's name
# alone (the program's own window adds to it). SDL names the box in UTF-8
# alone, which xdotool's name search passes over, so each is asked.
box_focused() {
  local w
  for w in $(xdotool search --onlyvisible --maxdepth 1 --class ''); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$name" ] || continue
    window=$w
    try_focus && return 0
  done
  return 1
}

failure_box() {
  local bare=$work/bare
  mkdir -p "$work/home/vesa_suite" "$bare"
  printf '%s\n' "scale = 1" "fulscreen = true" > "$work/home/vesa_suite/config"
  # A copy with no data folder beside it (the model is nowhere), and the
  # window module it opens.
  cp "$program" "$(dirname "$program")/vesa_suite_window.so" "$bare/"
  local run expected
  for run in config model killed; do
    if [ "$run" != model ]; then
      expected="config:2: 'fulscreen' is not a config entry (did you mean fullscreen?)"
      XDG_CONFIG_HOME=$work/home ASAN_OPTIONS=$window_asan "$program" > "$session_out" 2>&1 &
    else
      expected="X29.geo: not found in the current folder"
      (cd "$bare" && XDG_CONFIG_HOME=$work/none ASAN_OPTIONS=$window_asan exec "./$name" --scale 1 > "$session_out" 2>&1) &
    fi
    session=$!
    wait_until "the message on standard error" said "$expected"
    wait_until "the message box" box_focused
    session_ended && { echo "$run: the run ended with no box up"; exit 1; }
    case $run in
      config) xdotool key Return; ends_with 2 ;;
      model) xdotool key Return; ends_with 1 ;;
      killed) kill -TERM "$session"; ends_with 143 ;;  # a box waiting for nobody ends with a kill
    esac
    window=
  done
  local status=0
  XDG_CONFIG_HOME=$work/home timeout 30 "$program" --headless --frames 1 --config "$work/home/vesa_suite/config" \
    > "$session_out" 2>&1 || status=$?
  [ "$status" -eq 2 ] || { echo "the headless run ended with $status, not 2 (a box left up?)"; exit 1; }
  # A config file that makes the run headless: its failure is for standard
  # error alone, as the same run's from the command line.
  mkdir -p "$work/headless/vesa_suite"
  printf '%s\n' "headless = true" "frames = 1" > "$work/headless/vesa_suite/config"
  status=0
  (cd "$bare" && XDG_CONFIG_HOME=$work/headless timeout 30 "./$name" > "$session_out" 2>&1) || status=$?
  [ "$status" -eq 1 ] || { echo "the run made headless by its config ended with $status, not 1 (a box left up?)"; exit 1; }
  said "X29.geo: not found" || { echo "the run made headless by its config did not say why"; exit 1; }
}

# The window's top rows, where the hint is, as a checksum.
hint_sum() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  screen png "$work/top.png" "$X" "$Y" "$WIDTH" 48 && md5sum < "$work/top.png"
}
paused_frame() { title | sed -n 's/.*paused at frame \([0-9]*\).*/\1/p'; }
paused_at() { [ "$(paused_frame)" = "$1" ]; }
picture_lit() { lit_above 40000; }

presses() {
  local rec=$work/session.rec
  start_window_manager
  ASAN_OPTIONS=$window_asan "$program" --scale 1 --record "$rec" > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  focus_window
  wait_until "the hint" lit_above 0
  local fresh; fresh=$(hint_sum)
  hint_changed() { [ "$(hint_sum)" != "$fresh" ]; }
  xdotool keydown F1
  wait_until "the hint to say one press is left" hint_changed
  xdotool keyup F1
  xdotool keydown F1
  wait_until "the picture" picture_lit
  xdotool key Pause
  wait_until "the pause" eval '[ -n "$(paused_frame)" ]'
  local k; k=$(paused_frame)
  xdotool key Left a   # pressed and let go while paused
  local i
  for i in 1 2 3; do   # F1 still held: each frame shows the picture
    [ "$i" = 3 ] && xdotool keydown Right
    xdotool key period
    wait_until "frame $((k + i))" paused_at $((k + i))
    picture_lit || { echo "the picture went at frame $((k + i)) with F1 held"; exit 1; }
  done
  xdotool keyup F1 keyup Right key Escape
  ends_with 0
  local f1 expected; f1=$(grep -E ' (down|up) F1$' "$rec" | awk '{print $1 - prev, $2; prev = $1}' | tail -n +2)
  expected=$(printf '%s\n' "1 up" "* down" "1 up")
  [[ "$f1" == $expected ]] || { echo "F1 not as one-frame taps:"; grep F1 "$rec"; exit 1; }
  local keys; keys=$(grep -v '^#' "$rec" | grep -v ' F1$' | awk '{print $1, $2, $3}' | tr '\n' ' ')
  [ "$keys" = "$((k + 2)) down Right $((k + 3)) up Right " ] || { echo "recorded besides F1: $keys"; exit 1; }
  env -u DISPLAY "$program" --verify "$rec" > "$work/verify.out" 2>&1 || { cat "$work/verify.out"; exit 1; }
}

raw_keys() {
  ASAN_OPTIONS=$window_asan "$program" --scale 1 --raw-keys > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  focus_window
  wait_until "the hint" lit_above 0
  local hint; hint=$(window_lit)
  xdotool keydown F1
  wait_until "the picture" picture_lit
  wait_until "the picture to go again, F1 still held" eval '! lit_above $((hint + 1000))'
  xdotool keyup F1 key Escape
  ends_with 0
}

box_is() { [ "$(screen box 0 0 1280 1024)" = "$1" ]; }

fullscreen() {
  start_window_manager
  ASAN_OPTIONS=$window_asan "$program" --fullscreen > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  focus_window
  xdotool key F1 F1
  wait_until "the largest 4:3 picture ($(screen box 0 0 1280 1024) lit)" box_is "0 32 1280 960"
  xdotool key ctrl+Return
  wait_until "the stretched picture" box_is "0 0 1280 1024"
  xdotool key ctrl+Return
  top_dark() { [ "$(screen lit 0 0 1280 200)" -eq 0 ]; }
  wait_until "the whole-factor picture" top_dark
  xdotool key Escape
  ends_with 0
  ASAN_OPTIONS=$window_asan "$program" --fullscreen --scaling integer > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  focus_window
  xdotool key F1 F1
  wait_until "the picture at 1x ($(screen box 0 0 1280 1024) lit)" box_is "240 212 800 600"
  corner_lit() { [ "$(screen lit 0 900 240 124)" -gt 0 ]; }
  corner_lit && { echo "a notice before the mouse was captured"; exit 1; }
  xdotool mousemove 640 512 click 1
  wait_until "the notice on capture" corner_lit
  xdotool key Escape
  ends_with 0
}

bare_fullscreen() {
  ASAN_OPTIONS=$window_asan "$program" --fullscreen > "$session_out" 2>&1 &
  session=$!
  find_window "$name"
  size_is() { [ "$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')" = "$1" ]; }
  wait_until "the window over the whole screen" size_is 1280x1024
  focus_window
  xdotool key F1 F1
  wait_until "the largest 4:3 picture ($(screen box 0 0 1280 1024) lit)" box_is "0 32 1280 960"
  xdotool key alt+Return
  wait_until "the window again" size_is 800x600
  xdotool key Escape
  ends_with 0
}

case "$case_name" in
  screenshot_names) screenshot_names ;;
  failure_box) failure_box ;;
  first_minute) first_minute ;;
  scale_clamp) scale_clamp "$4" "$5" ;;
  scaling) scaling "$4" "$5" "$6" "$7" "$8" ;;
  shrunk) shrunk ;;
  fast_forward) fast_forward ;;
  vbe_messages) vbe_messages ;;
  gif_key) gif_key ;;
  video_key) video_key ;;
  config_keys) config_keys ;;
  desktop_fit) desktop_fit ;;
  presses) presses ;;
  raw_keys) raw_keys ;;
  fullscreen) fullscreen ;;
  bare_fullscreen) bare_fullscreen ;;
  *) echo "no case $case_name"; exit 2 ;;
esac
echo "$case_name: holds"
