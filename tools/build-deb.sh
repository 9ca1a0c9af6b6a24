#!/usr/bin/env bash
# Builds the Debian packages of msgsieve and proves them: the one for this
# machine (amd64 on a PC) and, cross-built, those for the Raspberry Pi, arm64
# (64-bit Raspberry Pi OS) and armhf (32-bit), all in build/package*/deb/.
#   tools/build-deb.sh               build, check, install, run, remove (as root)
#   tools/build-deb.sh --no-install  build the packages only
# The checks:
#   - every package: lintian reports no error and no warning; the files are
#     the same in all three, with one conffile (/etc/default/msgsieve) and no
#     maintainer script;
#   - arm64 and armhf: unpacked into a scratch directory, the filter runs
#     under qemu-user on the processor of a Raspberry Pi 3 and 2 (its banner,
#     a held message);
#   - this machine's package: installed with dpkg, it runs, its manual pages
#     and documents are in place, the report's timer passes
#     `systemd-analyze verify` and is not enabled, its service has a start
#     timeout, `msgsieve --check` passes on a good FBB directory, the report's
#     start script runs the report as the owner of the FBB directory (a link
#     to it followed) with the directory from /etc/default/msgsieve, runs
#     nothing from that file and names the lines it leaves out, and refuses
#     a run as root where others may write; removed, the conffile stays, purged, it
#     goes; nothing of FBB's (/etc/ax25, /var/lib/ax25, FBB's filter
#     directories) changed.
# Prints "N passed, N failed" and exits non-zero on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
install_test=1
[ "${1:-}" = --no-install ] && install_test=0

me=build-deb
. tools/check-lib.sh

triple_of() {
  case "$1" in
    amd64) echo x86_64-linux-gnu ;;
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
  esac
}
# Packages built for other machines, and how to run their filter here.
native=$(dpkg --print-architecture)
cross=()
for arch in arm64 armhf; do [ "$arch" = "$native" ] || cross+=("$arch"); done
declare -A qemu=([arm64]=qemu-aarch64-static [armhf]=qemu-arm-static)
declare -A cpu=([arm64]=cortex-a53 [armhf]=cortex-a7)
declare -A elf=([amd64]='x86-64' [arm64]='ARM aarch64' [armhf]='32-bit LSB .*ARM, EABI5')

bash tools/install-deps.sh --build
# cpack's Depends computation needs dpkg-shlibdeps (dpkg-dev) and file.
cross_pkgs=()
for arch in "${cross[@]}"; do cross_pkgs+=("g++-$(triple_of "$arch")"); done
[ ${#cross[@]} -eq 0 ] || cross_pkgs+=(qemu-user-static)
install_missing dpkg-dev file lintian "${cross_pkgs[@]}"

declare -A deb
build() {  # build ARCH CONFIGURE_PRESET PACKAGE_PRESET
  cmake --preset "$2" >/dev/null
  cmake --build --preset "$2" -j "$(nproc)" >/dev/null
  rm -f "build/$2/deb/"msgsieve_*.deb
  cpack --preset "$3" >/dev/null
  deb[$1]=$(ls "build/$2/deb/"msgsieve_*.deb)
  echo "build-deb: ${deb[$1]}"
  dpkg-deb -f "${deb[$1]}" Package Version Architecture Section Depends Maintainer
}
build "$native" package deb
for arch in "${cross[@]}"; do build "$arch" "package-$arch" "deb-$arch"; done
[ "$install_test" = 1 ] || exit 0

[ "$(id -u)" = 0 ] || { echo "build-deb: installing the package needs root (or use --no-install)" >&2; exit 2; }
if have_pkg msgsieve; then
  echo "build-deb: msgsieve is installed on this machine already; not replacing it" \
    "(remove it with dpkg -r msgsieve, or use --no-install)" >&2
  exit 2
fi

scratch=$(mktemp -d /tmp/msgsieve-deb.XXXXXX)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT

# A bulletin whose R: lines carry two BIDs: held.
printf 'R:261222/0930Z @:QQ0BBB $:4711_QQ9ZZZ\r\nR:261222/0920Z @:QQ0CCC $:4711_QQ9YYY\r\n\r\nHello\r\n' \
  >"$scratch/swapped.mes"
# good_fbb_dir DIR IMPORT: an FBB directory with a board's configuration.
good_fbb_dir() {
  mkdir -p "$1"
  printf '%s\r\n' QQ1XYZ "$2" OFF QQ0SYS HELDMAIL REPORT >"$1/MSGSIEVE.CFG"
}
files_of() { dpkg-deb -c "$1" | awk '{print $6}' | sort; }

# --- every package
lint() {  # lint DEB: no E: or W: line
  local out rc=0
  out=$(lintian --fail-on error,warning "$1" 2>&1) || rc=$?
  out=$(grep -v '^running with root privileges' <<<"$out" || true)
  printf '%s\n' "${out:-(no tag)}" | sed "s|^|lintian $(basename "$1"): |"
  [ "$rc" = 0 ] && ! grep -q '^[EW]: ' <<<"$out"
}
for arch in "$native" "${cross[@]}"; do
  d=${deb[$arch]}
  check "$arch: lintian reports no error and no warning" lint "$d"
  check "$arch: the package is for $arch" test "$(dpkg-deb -f "$d" Architecture)" = "$arch"
  check "$arch: the one conffile is /etc/default/msgsieve" \
    test "$(dpkg-deb -I "$d" conffiles)" = /etc/default/msgsieve
  check "$arch: no maintainer scripts" \
    test -z "$(dpkg-deb --ctrl-tarfile "$d" | tar -t | grep -v -x -e ./ -e ./control -e ./md5sums -e ./conffiles)"
  check "$arch: every file but the conffile lies under /usr" \
    test -z "$(files_of "$d" | grep -v '^\./usr/' | grep -v -x -e ./ -e ./etc/ -e ./etc/default/ -e ./etc/default/msgsieve)"
  [ "$arch" = "$native" ] ||
    check "$arch: the same files as the $native package" test "$(files_of "$d")" = "$(files_of "${deb[$native]}")"
done

# --- the packages for the Raspberry Pi, run under qemu-user
for arch in "${cross[@]}"; do
  root=$scratch/root-$arch
  dpkg-deb -x "${deb[$arch]}" "$root"
  run_pi() { "${qemu[$arch]}" -cpu "${cpu[$arch]}" "$root/usr/sbin/msgsieve" "$@"; }
  check "$arch: /usr/sbin/msgsieve is an $arch program" \
    grep -q "${elf[$arch]}" <<<"$(file "$root/usr/sbin/msgsieve")"
  pi_banner() { run_pi >"$scratch/banner-$arch" && has_banner "$scratch/banner-$arch"; }
  check "$arch: the filter prints its banner under ${qemu[$arch]} -cpu ${cpu[$arch]}" pi_banner
  pi_hold() {
    local fbb=$scratch/fbb-$arch rc=0
    good_fbb_dir "$fbb" "$fbb/mail.in"
    # A filter run's console is its standard error; standard output stays empty.
    MSGSIEVE_FBB_DIR=$fbb run_pi "$scratch/swapped.mes" B QQ9ZZZ ALL 0 >"$scratch/stdout-$arch" \
      2>"$scratch/out-$arch" || rc=$?
    [ "$rc" = 3 ] && [ ! -s "$scratch/stdout-$arch" ] &&
      grep -q '4711_QQ9ZZZ   4711_QQ9YYY   BID' "$scratch/out-$arch" &&
      grep -q '^SP QQ0SYS < QQ1XYZ' "$fbb/mail.in"
  }
  check "$arch: a bulletin with a swapped BID is held, with a notice" pi_hold
done

# --- this machine's package, installed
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
pkg=${deb[$native]}
doc=/usr/share/doc/msgsieve
defaults=/etc/default/msgsieve
report=/usr/libexec/msgsieve/msgsieve-report
units=/usr/lib/systemd/system

check "dpkg -i installs the package" dpkg -i "$pkg"
banner_ok() { /usr/sbin/msgsieve >"$scratch/banner" && has_banner "$scratch/banner"; }
check "/usr/sbin/msgsieve prints its banner and exits 0" banner_ok
check "man finds msgsieve(8)" test "$(man -w 8 msgsieve)" = /usr/share/man/man8/msgsieve.8.gz
check "man finds msgsieve.cfg(5)" test "$(man -w 5 msgsieve.cfg)" = /usr/share/man/man5/msgsieve.cfg.5.gz
check "the copyright file is in place" test -f $doc/copyright
check "the sysop guide is in place" grep -q '^### Setting FBB up' <(zcat $doc/sysop-guide.md.gz)
check "the table of error locations is in place" grep -q '^| 0002:0101 |' $doc/error-locations.md
check "the example configuration has CR LF line ends" \
  test "$(grep -c $'\r$' $doc/examples/MSGSIEVE.CFG)" = "$(wc -l <$doc/examples/MSGSIEVE.CFG)"
check "the cron example runs the report's start script" grep -q "^0 6 \* \* \* root $report\$" $doc/examples/cron.d/msgsieve

conffile_known() {
  local sum
  sum=$(md5sum <$defaults | cut -d' ' -f1)
  dpkg-query -W -f='${Conffiles}\n' msgsieve | grep -q -x " $defaults $sum"
}
check "dpkg knows $defaults as a conffile" conffile_known
check "$defaults names the FBB directory" grep -q -x 'MSGSIEVE_FBB_DIR=/var/lib/ax25/fbb' $defaults
if command -v systemd-analyze >/dev/null; then
  check "systemd-analyze verify passes the timer and the service" \
    systemd-analyze verify $units/msgsieve-report.timer $units/msgsieve-report.service
else
  echo "build-deb: no systemd-analyze here; the units are not verified"
fi
check "the timer runs every day at 06:00" \
  grep -q -x -e 'OnCalendar=\*-\*-\* 06:00:00' $units/msgsieve-report.timer
check "the timer catches up on a missed run" grep -q -x 'Persistent=true' $units/msgsieve-report.timer
check "the service stops a report run that does not end" \
  grep -q -x 'TimeoutStartSec=120' $units/msgsieve-report.service
check "the timer is not enabled" test ! -e /etc/systemd/system/timers.target.wants/msgsieve-report.timer

# --check on a good FBB directory: the import path FBB's own configuration
# names when there is one (--check compares the two), else one beside it.
import=$scratch/check/mail.in
fbb_import=$(fbbgetconf import 2>/dev/null) && [ -d "$(dirname "$fbb_import")" ] && import=$fbb_import
good_fbb_dir "$scratch/check" "$import"
# The report run's settings name the same directory (--check compares them).
printf 'MSGSIEVE_FBB_DIR=%s\n' "$scratch/check" >"$scratch/check.defaults"
check "msgsieve --check passes a good FBB directory" env MSGSIEVE_FBB_DIR="$scratch/check" \
  MSGSIEVE_DEFAULTS="$scratch/check.defaults" /usr/sbin/msgsieve --check

# The report as the timer and cron start it: root starts the script with an
# empty environment; the report runs as the FBB directory's owner (nobody
# here) in the directory that the settings file names.
fbb=$scratch/fbb
good_fbb_dir "$fbb" "$fbb/mail.in"
cp "$scratch/swapped.mes" "$scratch/swapped-nobody.mes"
# The filter opens the message for reading and writing, as FBB's own file.
chown -R nobody:nogroup "$fbb" "$scratch/swapped-nobody.mes"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- env MSGSIEVE_FBB_DIR="$fbb" "$@"; }
held() {
  local rc=0
  as_nobody /usr/sbin/msgsieve "$scratch/swapped-nobody.mes" B QQ9ZZZ ALL 0 >/dev/null || rc=$?
  [ "$rc" = 3 ] && [ "$(wc -l <"$fbb/HELDLOG.REP")" = 11 ]
}
check "a filter run as nobody holds the bulletin and logs it" held
printf 'MSGSIEVE_FBB_DIR="%s"\nMSGSIEVE_USER=\n' "$fbb" >$defaults
reported() {
  env -i $report &&
    grep -q '^SP QQ0SYS < QQ1XYZ' "$fbb/mail.in" && grep -q -a 'HELD Mail Report' "$fbb/mail.in" &&
    [ "$(wc -l <"$fbb/HELDLOG.REP")" = 1 ] && [ -z "$(find "$fbb" ! -user nobody)" ]
}
check "the report runs as the owner, in the FBB directory of $defaults" reported
# A line that a shell would run something from is named on standard error
# and left out; the report goes on with the lines that are taken.
not_run() {  # not_run LINE: LINE after a good directory
  printf 'MSGSIEVE_FBB_DIR="%s"\n%s\n' "$fbb" "$1" >$defaults
  env -i $report 2>"$scratch/err" && [ ! -e "$scratch/ran" ] &&
    grep -q -x "msgsieve-report: $defaults:2: .*, ignored" "$scratch/err"
}
check "the start script runs nothing from $defaults (the user)" not_run "MSGSIEVE_USER=\$(touch $scratch/ran)"
check "the start script runs nothing from $defaults (the directory)" not_run "MSGSIEVE_FBB_DIR=$fbb;touch $scratch/ran"
# The board's data moved and linked back: the link is root's, the directory
# nobody's; the report runs as nobody, and the log stays nobody's. The line
# is written as a shell script would have it.
ln -s "$fbb" "$scratch/fbb-link"
check "a filter run as nobody holds the bulletin and logs it (again)" held
printf '  export MSGSIEVE_FBB_DIR="%s"\n' "$scratch/fbb-link" >$defaults
check "the report runs as the owner of a linked FBB directory" reported
# A directory of root's that others may write: no report as root.
open=$scratch/open
mkdir -m 777 "$open"
good_fbb_dir "$open" "$open/mail.in"
printf 'MSGSIEVE_FBB_DIR=%s\n' "$open" >$defaults
refused_as_root() {
  ! env -i $report 2>"$scratch/err" && [ ! -e "$open/HELDLOG.REP" ] &&
    grep -q "^msgsieve-report: not running the report as root: " "$scratch/err"
}
check "the start script refuses to run the report as root where others may write" refused_as_root

check "dpkg -r removes the package" dpkg -r msgsieve
check "nothing of the package is left but the conffile" \
  test ! -e /usr/sbin/msgsieve -a ! -e $doc -a ! -e $report -a ! -e $units/msgsieve-report.timer -a -e $defaults
check "dpkg -P purges the conffile" dpkg -P msgsieve
check "the conffile is gone" test ! -e $defaults
check "dpkg no longer knows the package" test -z "$(dpkg-query -W -f='${db:Status-Abbrev}' msgsieve 2>/dev/null)"
after=$(fbb_state)
check "FBB's configuration, data and filter directories are untouched" test "$before" = "$after"

finish
