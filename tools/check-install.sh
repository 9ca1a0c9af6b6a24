#!/usr/bin/env bash
# Checks the install rules: builds the preset "package", installs it with
# `cmake --install --prefix` into a scratch staging directory, and checks that
# exactly the expected files land there, that the staged filter runs (its
# usage banner), that the manual pages are gzip-compressed, and that both
# pages, source and installed, pass `man --warnings` with every groff warning
# on. Prints "N passed, N failed" and exits non-zero on a failure.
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
cmake --install build/package --prefix "$stage" >/dev/null

expected="sbin/msgsieve
share/doc/msgsieve/changelog.Debian.gz
share/doc/msgsieve/copyright
share/man/man5/msgsieve.cfg.5.gz
share/man/man8/msgsieve.8.gz"
[ -f examples/fbb/MSGSIEVE.CFG ] && expected+=$'\nshare/doc/msgsieve/examples/MSGSIEVE.CFG'
expected=$(sort <<<"$expected")
actual=$(cd "$stage" && find . ! -type d | sed 's|^\./||' | sort)
check "installed files: expected
$expected
got
$actual" test "$actual" = "$expected"

check "sbin/msgsieve is executable" test -x "$stage/sbin/msgsieve"
banner_ok() {
  "$stage/sbin/msgsieve" >"$stage.banner" && [ "$(wc -l <"$stage.banner")" = 12 ] && has_banner "$stage.banner"
}
check "the staged filter prints its 12-line banner and exits 0" banner_ok

if [ -f examples/fbb/MSGSIEVE.CFG ]; then
  check "the example configuration is installed unchanged" \
    cmp -s examples/fbb/MSGSIEVE.CFG "$stage/share/doc/msgsieve/examples/MSGSIEVE.CFG"
fi

lint() {  # lint <page>: no groff or man warning at all
  local err
  err=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$1" 2>&1 >/dev/null)
  [ -z "$err" ] || { printf '%s\n' "$err" >&2; return 1; }
}
for page in man/msgsieve.8 man/msgsieve.cfg.5; do
  name=$(basename "$page")
  installed=$stage/share/man/man${name##*.}/$name.gz
  check "$name.gz is a gzip file" gzip -t "$installed"
  check "$name.gz holds $page" cmp -s <(gzip -dc "$installed") "$page"
  check "$page lints clean" lint "$page"
  check "$name.gz lints clean" lint "$installed"
done
check "changelog.Debian.gz is a gzip file" gzip -t "$stage/share/doc/msgsieve/changelog.Debian.gz"

finish
