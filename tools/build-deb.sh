#!/usr/bin/env bash
# Builds the Debian package of msgsieve and proves it on this machine:
# configures and builds the preset "package", runs `cpack --preset deb`, then
# installs the package with dpkg, runs /usr/sbin/msgsieve (its usage banner,
# exit 0), checks that nothing of FBB's (/etc/ax25, /var/lib/ax25, FBB's
# filter directories) changed, and removes the package again.
#   tools/build-deb.sh               build, install, run, remove (as root)
#   tools/build-deb.sh --no-install  build the package only
# The package lands in build/package/deb/. Prints "N passed, N failed" and
# exits non-zero on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
install_test=1
[ "${1:-}" = --no-install ] && install_test=0

me=build-deb
. tools/check-lib.sh

bash tools/install-deps.sh --build
# cpack's Depends computation needs dpkg-shlibdeps (dpkg-dev) and file.
install_missing dpkg-dev file

cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)" >/dev/null
rm -f build/package/deb/msgsieve_*.deb
cpack --preset deb >/dev/null
deb=$(ls build/package/deb/msgsieve_*.deb)
echo "build-deb: $deb"
dpkg-deb -f "$deb" Package Version Architecture Section Depends Maintainer
[ -n "$(dpkg-deb -f "$deb" Depends)" ] || echo "Depends: (none: the filter is linked statically)"
[ "$install_test" = 1 ] || exit 0

[ "$(id -u)" = 0 ] || { echo "build-deb: installing the package needs root (or use --no-install)" >&2; exit 2; }
if have_pkg msgsieve; then
  echo "build-deb: msgsieve is installed on this machine already; not replacing it" \
    "(remove it with dpkg -r msgsieve, or use --no-install)" >&2
  exit 2
fi

# What FBB keeps: its configuration, its data and its filter directories.
fbb_state() {
  local d
  for d in /etc/ax25 /var/lib/ax25 /usr/lib/*/fbb; do
    [ -e "$d" ] && find "$d" -printf '%p %y %m %s %T@\n'
  done | sort
  [ -d /etc/ax25 ] && find /etc/ax25 -type f -exec md5sum {} + | sort
  return 0
}
before=$(fbb_state)
banner=$(mktemp)
trap 'rm -f "$banner"' EXIT

check "the package has no conffiles or maintainer scripts" \
  test -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v -x -e ./ -e ./control -e ./md5sums)"
check "every file of the package lies under /usr" \
  test -z "$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v -x './')"

check "dpkg -i installs the package" dpkg -i "$deb"
banner_ok() { /usr/sbin/msgsieve >"$banner" && has_banner "$banner"; }
check "/usr/sbin/msgsieve prints its banner and exits 0" banner_ok
check "man finds msgsieve(8)" test "$(man -w 8 msgsieve)" = /usr/share/man/man8/msgsieve.8.gz
check "man finds msgsieve.cfg(5)" test "$(man -w 5 msgsieve.cfg)" = /usr/share/man/man5/msgsieve.cfg.5.gz
check "the copyright file is in place" test -f /usr/share/doc/msgsieve/copyright
check "dpkg -r removes the package" dpkg -r msgsieve
check "nothing of the package is left" test ! -e /usr/sbin/msgsieve -a ! -e /usr/share/doc/msgsieve
check "dpkg no longer knows the package" test "$(dpkg-query -W -f='${db:Status-Abbrev}' msgsieve 2>/dev/null | tr -d ' ')" != ii
after=$(fbb_state)
check "FBB's configuration, data and filter directories are untouched" test "$before" = "$after"

finish
