#!/usr/bin/env bash
# The files of a report run: the import file it writes must still be the
# one FBB reads before the held-mail log goes, and a run as root leaves its
# new files to FBB's user.
#
#   report_files.sh MSGSIEVE FAULT_LIBRARY [PART...]
#
# import_taken: FBB read the import file just before the report run made
#   its lock, and deletes it while the report is written (paused at that
#   write): the log is kept, a line on the standard error says so, and the
#   next report run reports the same records into a new import file.
# import_replaced: the same, with another import file put in the old one's
#   place meanwhile.
# root_owner (as root only): a report run as root in an FBB directory of
#   nobody's gives the log and the import file it creates to nobody, and
#   says so once.
#
# import_taken and import_replaced run as the calling user and, when that
# is root, once more as nobody.
set -uo pipefail

[ $# -ge 2 ] || { echo "usage: report_files.sh MSGSIEVE FAULT_LIBRARY [PART...]" >&2; exit 2; }
bin=$(realpath "$1")
lib=$(realpath "$2")
shift 2
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(import_taken import_replaced root_owner)
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

. "$(dirname "$0")/fault_lib.sh"

readonly kEarlier=$'SP QQ0SYS < QQ0BBB\r\nEarlier message\r\n\r\ntext\r\n/EX\r\n'

setup() {
  dir=$(mktemp -d)
  mkdir -p "$dir/fbb" "$dir/work" "$dir/p"
  printf '%s\n' QQ0BBB mail.in OFF QQ0SYS HELDMAIL REPORT | crlf >"$dir/fbb/MSGSIEVE.CFG"
  {
    echo '0000-00-00, 00.00.00'
    for id in 101 102; do printf '%s\n' "$id" B ' ' 1000 ALL '' QQ9ZZZ '' '' Garbage; done
  } | crlf >"$dir/fbb/HELDLOG.REP"
  cp "$dir/fbb/HELDLOG.REP" "$dir/log_before"
  printf '%s' "$kEarlier" >"$dir/work/mail.in"
  [ ${#as[@]} -eq 0 ] || chown -R nobody:nogroup "$dir"
}

report() {  # environment settings, then the run in the foreground
  { (cd "$dir/work" && exec timeout -s KILL 60 "${as[@]}" env MSGSIEVE_FBB_DIR="$dir/fbb" "$@" \
    "$bin" /REPORT >"$dir/out.txt" 2>"$dir/err.txt"); } 2>/dev/null
  code=$?
}

# A report run paused at its write to the import file while $1 (shell code)
# plays FBB finishing an import that began before the lock.
taken_while_written() {
  setup
  (cd "$dir/work" && exec "${as[@]}" env MSGSIEVE_FBB_DIR="$dir/fbb" LD_PRELOAD="$lib" \
    FAULT_PAUSE_DIR="$dir/p" FAULT_PAUSE="write */mail.in" "$bin" /REPORT \
    >"$dir/out.txt" 2>"$dir/err.txt") &
  local pid=$!
  if wait_for "$dir/p/paused.1" 10; then
    eval "$1"
  else
    fail "the run never wrote its report"
  fi
  touch "$dir/p/go.1"
  wait "$pid"
  code=$?
  [ "$code" = 0 ] || fail "exit code $code, want 0"
  cmp -s "$dir/log_before" "$dir/fbb/HELDLOG.REP" || fail "the log was not kept"
  grep -q '^msgsieve: the import file mail.in was taken or replaced' "$dir/err.txt" ||
    fail "standard error: $(cat "$dir/err.txt")"
  # The next report run reports the records again.
  rm -f "$dir/work/mail.in"
  report
  [ "$code" = 0 ] || fail "next run: exit code $code, want 0"
  grep -q '^HELD Mail Report' "$dir/work/mail.in" || fail "next run: no report"
  [ "$(grep -c $'^   10[12] ' "$dir/work/mail.in")" = 2 ] || fail "next run: not both records"
  [ "$(wc -l <"$dir/fbb/HELDLOG.REP")" = 1 ] || fail "next run: the log was not restarted"
}

part_import_taken() {
  taken_while_written 'rm "$dir/work/mail.in"'
}

part_import_replaced() {
  taken_while_written 'mv "$dir/work/mail.in" "$dir/old.in"; printf "%s" "$kEarlier" >"$dir/work/mail.in"'
}

part_root_owner() {
  [ "$(id -u)" = 0 ] && [ ${#as[@]} -eq 0 ] || return 0
  local kind
  for kind in new_log reported; do
    setup
    chown nobody:nogroup "$dir/fbb"
    rm "$dir/work/mail.in"
    [ $kind = new_log ] && rm "$dir/fbb/HELDLOG.REP"
    report
    [ "$code" = 0 ] || fail "$kind: exit code $code, want 0"
    [ "$(stat -c %U:%G "$dir/fbb/HELDLOG.REP")" = nobody:nogroup ] ||
      fail "$kind: the log is $(stat -c %U:%G "$dir/fbb/HELDLOG.REP")'s"
    if [ $kind = reported ]; then
      [ "$(stat -c %U:%G "$dir/work/mail.in")" = nobody:nogroup ] ||
        fail "$kind: the import file is $(stat -c %U:%G "$dir/work/mail.in")'s"
    fi
    [ "$(grep -c '^msgsieve: running as root: ' "$dir/err.txt")" = 1 ] ||
      fail "$kind: standard error: $(cat "$dir/err.txt")"
  done
}

run_parts_as_each_user report_files.sh
