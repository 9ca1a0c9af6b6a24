#!/usr/bin/env bash
# Checks the install rules: builds the preset "package" (prefix /usr),
# installs it with DESTDIR into a scratch staging directory, and checks that
# exactly the expected files land there, that the staged filter runs (its
# usage banner), that the manual pages and the sysop guide are
# gzip-compressed, that the report's files name the installed paths, that
# the manual pages and the Debian changelog name the version the filter
# shows, and that both pages, built and installed, pass `man --warnings` with
# every groff warning on. Prints "N passed, N failed" and exits non-zero on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
me=check-install
. tools/check-lib.sh

bash tools/install-deps.sh --build
install_missing man-db groff-base gzip

cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)" >/dev/null

stage=$(mktemp -d "${TMPDIR:-/tmp}/msgsieve-stage.XXXXXX")
trap 'rm -rf "$stage" "$stage.banner"' EXIT
# The settings file goes to /etc, outside the prefix: DESTDIR keeps it in the
# staging directory too.
DESTDIR=$stage cmake --install build/package >/dev/null

expected=$(sort <<<"etc/default/msgsieve
usr/lib/systemd/system/msgsieve-report.service
usr/lib/systemd/system/msgsieve-report.timer
usr/libexec/msgsieve/msgsieve-report
usr/sbin/msgsieve
usr/share/doc/msgsieve/changelog.Debian.gz
usr/share/doc/msgsieve/copyright
usr/share/doc/msgsieve/error-locations.md
usr/share/doc/msgsieve/examples/MSGSIEVE.CFG
usr/share/doc/msgsieve/examples/cron.d/msgsieve
usr/share/doc/msgsieve/sysop-guide.md.gz
usr/share/lintian/overrides/msgsieve
usr/share/man/man5/msgsieve.cfg.5.gz
usr/share/man/man8/msgsieve.8.gz")
actual=$(cd "$stage" && find . ! -type d | sed 's|^\./||' | sort)
check "installed files: expected
$expected
got
$actual" test "$actual" = "$expected"

check "usr/sbin/msgsieve is executable" test -x "$stage/usr/sbin/msgsieve"
banner_ok() {
  "$stage/usr/sbin/msgsieve" >"$stage.banner" && [ "$(wc -l <"$stage.banner")" = 12 ] && has_banner "$stage.banner"
}
check "the staged filter prints its 12-line banner and exits 0" banner_ok

doc=$stage/usr/share/doc/msgsieve
check "the packaged example configuration is installed unchanged" \
  cmp -s packaging/MSGSIEVE.CFG "$doc/examples/MSGSIEVE.CFG"
check "the sysop guide is a gzip file" gzip -t "$doc/sysop-guide.md.gz"
guide_ok() {  # the README's sysop guide, and nothing after it
  local guide
  guide=$(gzip -dc "$doc/sysop-guide.md.gz")
  grep -q -x '# msgsieve sysop guide' <<<"$guide" && grep -q -x '#### 5. Schedule the held-mail report' <<<"$guide" &&
    ! grep -q -e '^## ' <<<"$guide"
}
check "the sysop guide holds the README's sysop guide section" guide_ok
script=$stage/usr/libexec/msgsieve/msgsieve-report
check "the start script reads /etc/default/msgsieve" grep -q -x "defaults='/etc/default/msgsieve'" "$script"
check "the start script runs /usr/sbin/msgsieve" grep -q -x "msgsieve='/usr/sbin/msgsieve'" "$script"
check "the service starts the start script" \
  grep -q -x 'ExecStart=/usr/libexec/msgsieve/msgsieve-report' "$stage/usr/lib/systemd/system/msgsieve-report.service"
check "the start script is executable" test -x "$script"
check "the start script is a valid sh script" sh -n "$script"

lint() {  # lint <page>: no groff or man warning at all
  local err
  err=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$1" 2>&1 >/dev/null)
  [ -z "$err" ] || { printf '%s\n' "$err" >&2; return 1; }
}
# The pages and the Debian changelog are filled in from templates: each names
# the version that the staged filter shows, and no token is left.
check "the staged filter shows the project's version" \
  test "$("$stage/usr/sbin/msgsieve" --version)" = "msgsieve $msgsieve_version"
filled_in() {  # filled_in TEMPLATE FILE: FILE is TEMPLATE with its tokens replaced
  ! grep -q '@[A-Z_]*@' "$2" && [ "$(wc -l <"$1")" = "$(wc -l <"$2")" ]
}
first_line_has() { head -n 1 "$1" | grep -q -F -e "$2"; }  # first_line_has FILE TEXT
for name in msgsieve.8 msgsieve.cfg.5; do
  page=build/package/man/$name
  installed=$stage/usr/share/man/man${name##*.}/$name.gz
  check "$page is filled in from man/$name.in" filled_in "man/$name.in" "$page"
  check "$name.gz is a gzip file" gzip -t "$installed"
  check "$name.gz holds $page" cmp -s <(gzip -dc "$installed") "$page"
  check "$name's heading names msgsieve $msgsieve_version" first_line_has "$page" "\"msgsieve $msgsieve_version\""
  check "$page lints clean" lint "$page"
  check "$name.gz lints clean" lint "$installed"
done
changelog=build/package/packaging/changelog
check "changelog.Debian.gz is a gzip file" gzip -t "$doc/changelog.Debian.gz"
check "changelog.Debian.gz holds $changelog" cmp -s <(gzip -dc "$doc/changelog.Debian.gz") "$changelog"
check "$changelog is filled in from packaging/changelog.in" filled_in packaging/changelog.in "$changelog"
check "the changelog's newest entry is of msgsieve $msgsieve_version" \
  first_line_has "$changelog" "msgsieve ($msgsieve_version-"

finish
