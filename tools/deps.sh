#!/usr/bin/env bash
# Installs the Debian packages the suite needs, only those that are missing.
#   tools/deps.sh play      what building and playing the four programs needs
#   tools/deps.sh package   that, and what making and checking the .deb needs
#   tools/deps.sh test      all that, and what the tests, benchmarks and
#                           fuzzers need (the default)
set -euo pipefail
mode=${1:-test}

play_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libcli11-dev libgif-dev libxxhash-dev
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
  openbox               # and some of them under a window manager, as a desktop has one
  libstb-dev            # the browser build's inflate (stb_image's), tested natively too
)

case "$mode" in
  play) packages=("${play_packages[@]}") ;;
  package) packages=("${play_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "deps.sh: unknown mode '$mode' (play, package or test)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
