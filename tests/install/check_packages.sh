#!/usr/bin/env bash
# Makes the .deb and the .tgz from a build tree, once, and checks them as a
# user meets them: the .deb's control fields and contents, no maintainer
# scripts, then unpacked into a scratch root and run from another folder (as
# nobody when this runs as root); desktop entries validate, man pages render,
# icons have their sizes; the .tgz runs from wherever it is unpacked; and a
# DESTDIR install lands under its prefix.
#   check_packages.sh BUILD_DIR CMAKE CPACK VERSION
set -euo pipefail
build=$1 cmake=$2 cpack=$3 version=$4
programs=(brenna quillo dorvex talpin)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesa-suite-packages.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs a command as nobody when we are root and may switch, else as we are.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    echo "running the unpacked programs as nobody"
  else
    echo "note: running the unpacked programs as root: cannot switch to nobody here"
  fi
fi
# A folder of its own, writable by whoever runs the programs, without data files.
elsewhere() {
  local folder="$scratch/elsewhere-$1"
  mkdir -p "$folder"
  chmod 777 "$folder"
  echo "$folder"
}

# $1 executable, $2 folder: three frames headless, the last as a picture;
# nothing on standard error (every data file found), an 800 x 600 or
# 1024 x 768 PNG written; and the window module found.
runs_from() {
  local exe=$1 folder=$2 name
  name=$(basename "$exe")
  if ! (cd "$folder" && "${as_user[@]}" "$exe" --headless --frames 3 --screenshot last:a.png \
        >"$scratch/out.txt" 2>"$scratch/err.txt"); then
    fail "$exe did not run from $folder: $(cat "$scratch/err.txt")"
    return
  fi
  [ -s "$scratch/err.txt" ] && fail "$exe wrote to standard error: $(cat "$scratch/err.txt")"
  [ "$(head -c 8 "$folder/a.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "$name wrote no PNG in $folder"
  rm -f "$folder/a.png"
  # --key names come from the window module: found where it was installed.
  (cd "$folder" && "${as_user[@]}" "$exe" --headless --frames 1 --key Q=Esc >/dev/null 2>"$scratch/err.txt") ||
    fail "$name did not find its window module: $(cat "$scratch/err.txt")"
}

# The program finds its video encoder module from where it is installed.
writes_video() {
  local exe=$1 folder=$2
  if ! (cd "$folder" && "${as_user[@]}" "$exe" --headless --frames 3 --video a.mkv 2>"$scratch/err.txt"); then
    fail "$exe wrote no video from $folder: $(cat "$scratch/err.txt")"
    return
  fi
  [ "$(head -c 4 "$folder/a.mkv" | od -An -tx1 | tr -d ' \n')" = 1a45dfa3 ] || fail "$exe wrote no Matroska file"
  rm -f "$folder/a.mkv"
}

# PNG width and height from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }

# ---- the packages, made once -------------------------------------------------
# From a staged install of the tree as it stands: cpack run on the tree
# itself would first bring it up to date, rebuilding programs that other
# tests may be running. The package fields are the project's own.
stage=$scratch/stage
"$cmake" --install "$build" --prefix "$stage" --strip >/dev/null
package() {  # $1 generator, $2 where the staged tree goes in the package
  cat >"$scratch/cpack-$1.cmake" <<CONFIG
include("$build/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES "$stage;$2")
CONFIG
  "$cpack" --config "$scratch/cpack-$1.cmake" -G "$1" -B "$scratch/packages" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack -G $1" >&2
    exit 1
  }
}
package DEB usr
package TGZ .
deb=$(ls "$scratch"/packages/*.deb)
tgz=$(ls "$scratch"/packages/*.tar.gz)

# ---- the .deb: control fields, contents, maintainer scripts --------------------
[ "$(dpkg-deb -f "$deb" Package)" = vesa-suite ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version: $(dpkg-deb -f "$deb" Version)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"
# No made-up addresses: the packager sets the maintainer, and there is no home page yet.
grep -q "example\.\(org\|com\)" <<<"$(dpkg-deb -f "$deb")" && fail "the control file names example.org: $(dpkg-deb -f "$deb")"
[ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "a Homepage field: $(dpkg-deb -f "$deb" Homepage)"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no Description field"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2 libpng16 zlib1g libgif libavcodec libavformat libswscale; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -qi "gtest\|benchmark" <<<"$depends" && fail "Depends names a test library: $depends"
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "control files other than control and md5sums: $control"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
expected=(/usr/share/vesa_suite/X29.geo /usr/share/vesa_suite/sin.tab /usr/share/vesa_suite/cos.tab
          /usr/share/doc/vesa_suite/README.md /usr/share/doc/vesa_suite/LICENSE)
for p in "${programs[@]}"; do
  expected+=(/usr/bin/$p /usr/share/applications/$p.desktop /usr/share/man/man6/$p.6.gz
             /usr/share/metainfo/io.github.vesa_suite.$p.metainfo.xml)
  for size in 48 128 256; do expected+=(/usr/share/icons/hicolor/${size}x${size}/apps/$p.png); done
done
for path in "${expected[@]}"; do
  grep -qx "$path" <<<"$contents" || fail "the .deb lacks $path"
done
grep -q "test\|bench\|fuzz" <<<"$(grep '^/usr/bin/' <<<"$contents")" && fail "the .deb installs test programs"
grep -q '^/usr/lib/.*vesa_suite/modules/suite_video.so$' <<<"$contents" || fail "the .deb lacks the video encoder module"
# The window module, which the programs open for a window, by a path
# relative to their own folder.
grep -qE '^/usr/lib[^ ]*/vesa_suite/modules/vesa_suite_window\.so$' <<<"$contents" || fail "the .deb lacks the window module"

# ---- the .deb unpacked into a scratch root -----------------------------------
root=$scratch/root
dpkg -x "$deb" "$root"
writes_video "$root/usr/bin/brenna" "$(elsewhere deb-video)"
for p in "${programs[@]}"; do
  runs_from "$root/usr/bin/$p" "$(elsewhere deb)"
  [ "$("$root/usr/bin/$p" --version)" = "$(cd "$build" && ./"$p" --version)" ] || fail "$p --version differs"
  # The icons, made from the program's picture at three sizes.
  for size in 48 128 256; do
    got=$(png_size "$root/usr/share/icons/hicolor/${size}x${size}/apps/$p.png")
    [ "$got" = "${size}x${size}" ] || fail "$p's $size icon is $got"
  done
  # The desktop entry: valid, naming the program and its icon.
  entry=$root/usr/share/applications/$p.desktop
  if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$entry" 2>&1) || fail "$entry does not validate: $out"
    [ -z "$out" ] || fail "$entry: $out"
  else
    echo "note: desktop-file-validate is missing (tools/deps.sh test installs it); $p's entry not validated"
  fi
  for key in "Exec=$p" "Icon=$p" "Name=" "Comment=" "Categories="; do
    grep -q "^$key" "$entry" || fail "$entry lacks $key"
  done
  # The software centres' entry: valid, launching the desktop entry.
  metainfo=$root/usr/share/metainfo/io.github.vesa_suite.$p.metainfo.xml
  if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "$metainfo does not validate: $out"
  else
    echo "note: appstreamcli is missing (tools/deps.sh package installs it); $p's metainfo not validated"
  fi
  grep -q "<launchable type=\"desktop-id\">$p.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch $p.desktop"
  # The man page: renders without a warning, with the sections --help has.
  page=$root/usr/share/man/man6/$p.6.gz
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  text=$(zcat "$page" | groff -man -Tutf8 -P-c 2>/dev/null | sed 's/.\x08//g')
  headings=(NAME SYNOPSIS KEYS "WINDOW KEYS" "WINDOW OPTIONS" "RECORDING OPTIONS" "TESTING OPTIONS" FILES
            ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO")
  for heading in "${headings[@]}"; do
    grep -q "^$heading" <<<"$text" || fail "$p's man page has no $heading"
  done
  for named in XDG_CONFIG_HOME vesa_suite/config; do
    grep -q "$named" <<<"$text" || fail "$p's man page does not name $named"
  done
  case $p in brenna) data=X29.geo ;; dorvex) data=sin.tab ;; *) data="" ;; esac  # the two with data files
  [ -z "$data" ] || grep -q "$data" <<<"$text" || fail "$p's man page does not name $data"
  for other in "${programs[@]}"; do
    [ "$other" = "$p" ] || grep -q "$other(6)" <<<"$text" || fail "$p's man page does not name $other(6)"
  done
  for option in $("$root/usr/bin/$p" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
    grep -q -- "$option" <<<"$text" || fail "$p's man page lacks $option"
  done
done

# At 48 pixels each icon can be seen (not a near-black square) and told from the others.
icons=()
for p in "${programs[@]}"; do icons+=("$root/usr/share/icons/hicolor/48x48/apps/$p.png"); done
python3 "$(dirname "$0")/icons_apart.py" "${icons[@]}" >"$scratch/icons.txt" || fail "the 48-pixel icons: $(grep FAIL "$scratch/icons.txt" | tr '\n' ' ')"

# A missing data file names every place looked in, the installed folder too.
mv "$root/usr/share/vesa_suite" "$root/usr/share/vesa_suite.away"
folder=$(elsewhere missing)
(cd "$folder" && "${as_user[@]}" "$root/usr/bin/brenna" --headless --frames 3 2>"$scratch/err.txt") && fail "brenna ran without its model"
grep -q "X29.geo: not found in the current folder, nor in $root/usr/bin/data, $root/usr/share/vesa_suite" "$scratch/err.txt" ||
  fail "the missing model's message: $(cat "$scratch/err.txt")"
mv "$root/usr/share/vesa_suite.away" "$root/usr/share/vesa_suite"

# ---- the .tgz, unpacked anywhere ----------------------------------------------
moved="$scratch/moved here/deeper"
mkdir -p "$moved"
tar -xzf "$tgz" -C "$moved"
top=$(ls -d "$moved"/*/)
for p in "${programs[@]}"; do
  [ -x "$top/bin/$p" ] || { fail "the .tgz lacks bin/$p"; continue; }
  runs_from "$top/bin/$p" "$(elsewhere tgz)"
done
# Started through a link elsewhere (as from ~/bin), it still finds its data.
writes_video "$top/bin/quillo" "$(elsewhere tgz-video)"
ln -s "$top/bin/dorvex" "$scratch/linked-dorvex"
runs_from "$scratch/linked-dorvex" "$(elsewhere link)"

# ---- a DESTDIR install under another prefix --------------------------------------
DESTDIR=$scratch/destdir "$cmake" --install "$build" --prefix /opt/vesa >/dev/null
for path in bin/brenna share/vesa_suite/X29.geo share/man/man6/dorvex.6.gz share/applications/talpin.desktop \
            share/icons/hicolor/48x48/apps/quillo.png share/doc/vesa_suite/LICENSE; do
  [ -e "$scratch/destdir/opt/vesa/$path" ] || fail "DESTDIR install lacks /opt/vesa/$path"
done
runs_from "$scratch/destdir/opt/vesa/bin/dorvex" "$(elsewhere destdir)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "packages checked: $(basename "$deb"), $(basename "$tgz")"
