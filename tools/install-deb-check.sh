#!/usr/bin/env bash
# The whole round a user makes with the .deb, on this machine: builds the
# programs alone (no test libraries) for /usr, makes the package, installs it
# with apt-get (which fetches what it depends on), then, as an ordinary user
# (nobody, when this runs as root) and from a scratch folder, runs brenna
# headless, validates the desktop entries and renders a man page.
#   tools/install-deb-check.sh [--remove]   (--remove: uninstall it afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."
remove=false
case "${1:-}" in --remove) remove=true ;; "") ;; *) echo "install-deb-check.sh: unknown argument '$1'" >&2; exit 2 ;; esac
tools/deps.sh package
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack -G DEB >/dev/null)
deb=$(ls "$PWD"/build-deb/vesa-suite_*.deb)
echo "installing $deb"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$deb"

as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
scratch=$(mktemp -d)
chmod 777 "$scratch"
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && "${as_user[@]}" env HOME="$scratch" brenna --headless --frames 3 --screenshot last:a.png)
[ -s "$scratch/a.png" ] || { echo "install-deb-check.sh: brenna wrote no screenshot" >&2; exit 1; }
for p in brenna quillo dorvex talpin; do
  "${as_user[@]}" desktop-file-validate "/usr/share/applications/$p.desktop"
  "${as_user[@]}" env HOME="$scratch" MANPAGER=cat man "$p" | grep -q "EXIT STATUS"
done
echo "installed and checked: $(brenna --version); brenna ran from $scratch as $("${as_user[@]}" id -un)"

if $remove; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -qq vesa-suite
  echo "removed vesa-suite"
fi
