#!/usr/bin/env bash
# Installs the Debian packages the suite needs, only those that are missing.
# Each purpose has its own list below; name one or more purposes:
#   tools/deps.sh play       building and playing the four programs
#   tools/deps.sh package    that, and making and checking the .deb
#   tools/deps.sh test       that, and the native tests, benchmarks and
#                            fuzzers (the default)
#   tools/deps.sh web        play's, and building and serving the browser edition
#   tools/deps.sh web-test   web's, and the browser tests (headless Chromium)
#
# apt-get's output goes to a log file, named when it fails. Run as root, or
# as a user sudo lets install; otherwise it says which packages are missing
# and the command a root user can run, and exits with status 1.
set -euo pipefail

play_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libcli11-dev libgif-dev libxxhash-dev
  libzstd-dev           # the rewind timeline packs its snapshots with zstd
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev   # --video
  console-setup-linux   # the console font the kit's 8 x 16 glyphs come from
)
package_packages=(
  dpkg-dev file         # cpack's .deb: dpkg-shlibdeps computes the dependencies
  desktop-file-utils man-db groff-base   # checks on the installed desktop entries and man pages
  appstream             # appstreamcli validates the software centres' entries
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev   # fuzzing and the sanitizer runtime
  xvfb xdotool          # the window front end's tests run under a virtual display
  xfonts-base           # the virtual display's fonts: a failure's message box draws with them
  openbox               # and some of them under a window manager, as a desktop has one
  libstb-dev            # the browser build's deflate and inflate (stb's), tested natively too
  python3               # tests/xvfb_screen.py reads the virtual screen
)
web_packages=(
  emscripten            # brings Debian's node, which the build runs
  python3               # tools/web.sh serves the page with python3 -m http.server
  libstb-dev            # the page's save states: stb_image_write's deflate, stb_image's inflate
)
web_test_packages=(
  chromium chromium-sandbox   # the browser tests drive it headless, sandboxed as Debian sets it up
  npm ca-certificates   # installs the tests' node packages from their lock file
)

[ $# -eq 0 ] && set -- test
packages=()
for purpose in "$@"; do
  case "$purpose" in
    play) packages+=("${play_packages[@]}") ;;
    package) packages+=("${play_packages[@]}" "${package_packages[@]}") ;;
    test) packages+=("${play_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
    web) packages+=("${play_packages[@]}" "${web_packages[@]}") ;;
    web-test) packages+=("${play_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}") ;;
    *) echo "deps.sh: unknown purpose '$purpose' (play, package, test, web or web-test)" >&2; exit 2 ;;
  esac
done

# A package whose command is already there from elsewhere is not needed
# (node's own packages bring npm, and Debian's npm would not go beside them).
declare -A command_of=([npm]=npm)

missing=()
for p in "${packages[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  [ -n "${command_of[$p]:-}" ] && command -v "${command_of[$p]}" >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo without a password, or with one typed at a terminal.
  if command -v sudo >/dev/null && { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; }; then
    as_root=(sudo)
  else
    why="not root and sudo is not installed"
    command -v sudo >/dev/null && why="not root and sudo does not let $(id -un) install"
    echo "deps.sh: Debian packages are missing ($why); as root run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

log=$(mktemp "${TMPDIR:-/tmp}/vesa-suite-apt.XXXXXX.log")
start=$SECONDS
echo "deps: installing for $*: ${missing[*]}"
if ! { "${as_root[@]}" apt-get update &&
       "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; } \
     >"$log" 2>&1 </dev/null; then
  tail -15 "$log" >&2
  echo "deps.sh: apt-get failed; its whole output is in $log" >&2
  exit 1
fi
rm -f "$log"
echo "deps: installed in $((SECONDS - start)) s"
