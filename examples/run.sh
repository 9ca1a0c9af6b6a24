#!/usr/bin/env bash
# Builds msgsieve and runs it on the example FBB directory, in a scratch copy
# so that the repository stays clean: first the sysop's commands, which write
# nothing (--check on the example configuration, --explain on the bulletin
# with the swapped BID), then the filter on three incoming bulletins (one
# clean, one with a swapped BID, one whose body is garbage), then a held-mail
# report run.
# Shows what each run printed (a filter run on standard error, which is its
# console), its exit code, and every file it wrote. The message files are
# named as FBB names them: binmail/temp.NN for mail typed, imported or
# forwarded as text, mail/mailD/m_NNNNNN.mes for a compressed forward.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

bash "$top/tools/install-deps.sh" --build
cd "$top"
cmake --preset default >/dev/null
cmake --build --preset default --target msgsieve -j "$(nproc)" >/dev/null
bin=$top/build/default/msgsieve

scratch=$(mktemp -d "${TMPDIR:-/tmp}/msgsieve-example.XXXXXX")
cp -r "$here/fbb" "$here/data" "$scratch/"
cd "$scratch"
export MSGSIEVE_FBB_DIR=$scratch/fbb

show() {  # prints a text file with its CR LF line ends as plain lines
  printf -- '----- %s -----\n' "$1"
  LC_ALL=C sed 's/\r$//' "$1" | LC_ALL=C tr -c '\n\040-\176' '.'
}

run() {
  printf '\n===== msgsieve %s\n' "$*"
  set +e
  "$bin" "$@" 2>&1 | LC_ALL=C sed 's/\r$//'
  rc=${PIPESTATUS[0]}
  set -e
  printf '===== exit code %s (%s)\n' "$rc" "$([ "$rc" = 0 ] && echo accept || echo hold)"
}

# The sysop's commands: their output has LF line ends, their exit codes
# their own meaning (--check: 0 nothing wrong, 1 problems found; --explain:
# 3 or 0, as the filter run will give).
sysop() {
  printf '\n===== msgsieve %s\n' "$*"
  set +e
  "$bin" "$@"
  rc=$?
  set -e
  printf '===== exit code %s\n' "$rc"
}
sysop --check
sysop --explain ./data/binmail/temp.02 B QQ9ZZZ ALL
printf '===== files in the FBB directory after them: %s\n' "$(ls fbb)"

# FBB calls the filter as: m_filter <message file> <type> <from> <to> 0
run ./data/binmail/temp.01 B QQ9ZZZ ALL 0
run ./data/binmail/temp.02 B QQ9ZZZ ALL 0
run ./data/mail/mail3/m_000103.mes B QQ9XXX ALL 0

printf '\n===== files written in the FBB directory and the import file\n'
for f in fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP mail.in; do show "$f"; done

run /REPORT
show mail.in
show fbb/HELDLOG.REP
printf '\nScratch directory: %s\n' "$scratch"
