#!/usr/bin/env bash
# Tries the README's two set-up commands as a newcomer would, on a fresh
# minimal Debian 12: debootstrap --variant=minbase bookworm into a folder,
# a clone of this tree's committed HEAD copied in, and in a chroot:
#   nosudo  an ordinary user where sudo is absent: tools/play.sh and
#           tools/test.sh must refuse in one line naming the apt-get
#           command for root, install nothing and exit non-zero
#           (tools/play.sh qillo must refuse the name first)
#   root    as root: tools/play.sh, then tools/test.sh, then the README's
#           install of the .deb (no CMake warning from cpack)
#   sudo    an ordinary user whom sudo lets install: tools/play.sh, then
#           tools/test.sh
# Each case runs in its own copy of the fresh root. Needs root on this
# machine (debootstrap, mounts, chroot) and Debian's mirror for apt; CI does
# not run it.
#
#   tools/fresh-debian.sh [CASE...]        (default: nosudo root sudo)
#   FRESH_DIR=/var/tmp/fresh-debian        where the roots and logs go
#   FRESH_CPUS=0-5                         pin the runs (taskset); nproc in
#                                          the chroot then counts these
#   FRESH_KEEP=1                           keep each case's root afterwards
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=${FRESH_DIR:-/var/tmp/fresh-debian}
mirror=http://deb.debian.org/debian
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(nosudo root sudo)
for c in "${cases[@]}"; do
  case "$c" in nosudo|root|sudo) ;; *) echo "fresh-debian.sh: unknown case '$c' (nosudo, root or sudo)" >&2; exit 2 ;; esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian.sh: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || {
  echo "fresh-debian.sh: installing debootstrap"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
}
pin=()
[ -n "${FRESH_CPUS:-}" ] && pin=(taskset -c "$FRESH_CPUS")
mkdir -p "$dir"

# The fresh root, made once and copied for each case.
base=$dir/base
if [ ! -f "$base/.complete" ]; then
  rm -rf "$base"
  echo "fresh-debian: debootstrap bookworm into $base (log: $dir/debootstrap.log)"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$dir/debootstrap.log" 2>&1 ||
    { tail -5 "$dir/debootstrap.log"; echo "fresh-debian.sh: debootstrap failed ($dir/debootstrap.log)" >&2; exit 1; }
  cat >"$base/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
  touch "$base/.complete"
fi

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  mounted=()
}
trap unmount_all EXIT
mount_into() {
  local root=$1
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --bind /dev "$root/dev" && mounted+=("$root/dev")
  mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm" && mounted+=("$root/dev/shm")
  mount -t sysfs sys "$root/sys" && mounted+=("$root/sys")
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # Where this machine reaches the registries through a proxy that node
  # must trust, the chroot trusts it too.
  node_ca=()
  if [ -f "${NODE_EXTRA_CA_CERTS:-}" ]; then
    cp "$NODE_EXTRA_CA_CERTS" "$root/etc/node-extra-ca.crt"
    node_ca=(NODE_EXTRA_CA_CERTS=/etc/node-extra-ca.crt)
  fi
}

# in ROOT USER COMMAND: runs COMMAND with bash in the clone, in a clean
# environment as a new login would have it.
in_root() {
  local root=$1 user=$2 command=$3 home=/root
  [ "$user" != root ] && home=/home/$user
  "${pin[@]}" chroot "$root" /usr/sbin/runuser -u "$user" -- /usr/bin/env -i HOME="$home" USER="$user" \
    LOGNAME="$user" LANG=C.UTF-8 TERM=dumb "${node_ca[@]}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd ~/vesa-suite && $command" </dev/null
}

failures=0
fail() { echo "fresh-debian $case: FAILED: $*"; failures=$((failures + 1)); }
step() { printf '\nfresh-debian %s: %s\n' "$case" "$*"; }

for case in "${cases[@]}"; do
  root=$dir/$case
  log=$dir/$case.log
  echo "fresh-debian $case: a fresh root in $root, output in $log"
  umount -l "$root"/{proc,dev/pts,dev/shm,dev,sys} 2>/dev/null || true
  rm -rf "$root"
  cp -a "$base" "$root"
  mount_into "$root"
  : >"$log"
  user=root
  if [ "$case" != root ]; then
    user=newcomer
    chroot "$root" /usr/sbin/useradd -m -s /bin/bash "$user"
  fi
  home=/root
  [ "$user" != root ] && home=/home/$user
  git clone -q "$repo" "$root$home/vesa-suite"
  chroot "$root" /bin/chown -R "$user:" "$home/vesa-suite"
  if [ "$case" = sudo ]; then
    # The machine's owner sets up sudo for the user; the suite's scripts do the rest.
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin /bin/sh -c \
      "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo" >>"$log" 2>&1
    echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
    chmod 440 "$root/etc/sudoers.d/$user"
  fi
  start=$SECONDS
  {
    case $case in
      nosudo)
        step "tools/play.sh qillo (refuses the name before installing anything)"
        status=0; in_root "$root" "$user" "tools/play.sh qillo" || status=$?
        [ "$status" -eq 2 ] || fail "play.sh qillo exited $status, not 2"
        for command in tools/play.sh tools/test.sh; do
          step "$command (no root, no sudo: one line and exit 1)"
          status=0; out=$(in_root "$root" "$user" "$command" 2>&1) || status=$?
          echo "$out"
          [ "$status" -eq 1 ] || fail "$command exited $status, not 1"
          [ "$(printf '%s\n' "$out" | grep -c '^deps.sh: ')" -eq 1 ] || fail "$command did not say it in one line"
          [[ "$out" == *"as root run: apt-get update && apt-get install -y --no-install-recommends "* ]] ||
            fail "$command did not name the apt-get command"
        done
        if chroot "$root" /usr/bin/dpkg-query -W -f='${Status}\n' cmake 2>/dev/null | grep -q "install ok installed"; then
          fail "cmake was installed"
        fi ;;
      root|sudo)
        step "tools/play.sh"
        in_root "$root" "$user" "time tools/play.sh" 2>&1 || fail "tools/play.sh exited $?"
        for shot in 030 060 120; do [ -s "$root$home/vesa-suite/out/brenna-$shot.png" ] || fail "no out/brenna-$shot.png"; done
        step "tools/test.sh"
        in_root "$root" "$user" "time tools/test.sh" 2>&1 || fail "tools/test.sh exited $?"
        step "README: cd build && ctest -R brenna; build/brenna_tests"
        in_root "$root" "$user" "cd build && ctest -R brenna | tail -3" 2>&1 || fail "ctest -R brenna"
        in_root "$root" "$user" "build/brenna_tests | tail -1" 2>&1 || fail "build/brenna_tests"
        if [ "$case" = root ]; then
          step "README: the .deb, installed as root"
          cpack_out=$root/tmp/cpack.out
          in_root "$root" "$user" 'tools/deps.sh package &&
            cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null &&
            cmake --build build-deb -j"$(nproc)" >/dev/null && (cd build-deb && cpack -G DEB) >/tmp/cpack.out 2>&1 &&
            apt-get install -y ./build-deb/vesa-suite_1.0.0_amd64.deb >/dev/null && cd /tmp && brenna --version' 2>&1 ||
            fail "the .deb install"
          ! grep -q "CMake Warning" "$cpack_out" || { cat "$cpack_out"; fail "cpack warned"; }
        fi ;;
    esac
  } >>"$log" 2>&1
  grep -E "^fresh-debian|^== |FAILED|^deps|^browser: |tests passed|^real" "$log" || true
  echo "fresh-debian $case: done in $((SECONDS - start)) s"
  unmount_all
  [ -n "${FRESH_KEEP:-}" ] || rm -rf "$root"
done
echo "fresh-debian: ${#cases[@]} cases, $failures failures"
[ "$failures" -eq 0 ]
