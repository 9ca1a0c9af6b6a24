#!/usr/bin/env bash
# The console of a run (a filter run's standard error, where its summary and
# every "msgsieve:" line go) never holds the board: FBB waits for each
# filter run with the whole board standing still.
#
#   console.sh MSGSIEVE FAULT_LIBRARY [PART...]
#
# filter_order: a held filter run writes its record and its notice, and
#   lets go of the run lock, before the first byte of its console.
# filter_full_pipe, filter_full_socket: a held filter run whose standard
#   error is a full FIFO, or a full socket (the journal's stream), that
#   nobody reads ends at once (the wait for room is bounded) with exit 3,
#   its record and its notice written.
# filter_closed_pipe: the same with a standard error whose reader is gone.
# report_order: a report run that finds nothing to report, and one whose
#   log is cut, write their lines on the standard error only after FBB's
#   import lock and the run lock are released.
# report_full_pipe: a report run whose standard error is a full FIFO ends at
#   once, its report written and its log restarted.
#
# Every part runs as the calling user and, when that is root, once more as
# nobody in a scratch directory of nobody's.
set -uo pipefail

[ $# -ge 2 ] || { echo "usage: console.sh MSGSIEVE FAULT_LIBRARY [PART...]" >&2; exit 2; }
bin=$(realpath "$1")
lib=$(realpath "$2")
shift 2
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(filter_order filter_full_pipe filter_full_socket
  filter_closed_pipe report_order report_full_pipe)
command -v flock >/dev/null || { echo "console.sh: flock (util-linux) is missing" >&2; exit 2; }
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

. "$(dirname "$0")/fault_lib.sh"

# A scratch FBB directory with a configuration (notices and reports to
# QQ0SYS) and a log of one record; a working directory with an import file
# and a held message (garbage) m.mes. Owned by the user of the runs.
setup() {
  dir=$(mktemp -d)
  mkdir -p "$dir/fbb" "$dir/work"
  printf '%s\n' QQ0BBB "$dir/work/mail.in" OFF QQ0SYS HELDMAIL REPORT | crlf >"$dir/fbb/MSGSIEVE.CFG"
  {
    echo '0000-00-00, 00.00.00'
    printf '%s\n' 101 B ' ' 1000 ALL '' QQ9ZZZ '' '' Garbage
  } | crlf >"$dir/fbb/HELDLOG.REP"
  printf 'SP QQ0SYS < QQ0BBB\r\nEarlier message\r\n\r\ntext\r\n/EX\r\n' >"$dir/work/mail.in"
  printf 'R:260301/1200Z @:QQ0BBB.#QQ.EU $:4711_QQ9ZZZ\r\n\r\n\001\002\003\004\005\006 cut\r\n' \
    >"$dir/work/m.mes"
  mkfifo "$dir/full"
  [ ${#as[@]} -eq 0 ] || chown -R nobody:nogroup "$dir"
}

# A FIFO that a descriptor of this shell holds open for reading and never
# reads, filled up: writing to it would wait forever.
fill_fifo() {
  exec {reader}<>"$dir/full"
  dd if=/dev/zero of="$dir/full" bs=4096 count=64 oflag=nonblock 2>/dev/null
}
drop_fifo() { exec {reader}>&-; }

# Runs msgsieve in the working directory with standard error $1, ended
# after 20 s at most (a run that hangs); then the arguments. Exit code in
# code, the time taken in whole seconds in took.
run() {
  local err=$1 start=$SECONDS
  shift
  { (cd "$dir/work" && exec timeout -s KILL 20 "${as[@]}" env MSGSIEVE_FBB_DIR="$dir/fbb" \
    "${penv[@]}" "$bin" "$@" >"$dir/out.txt" 2>"$err"); } 2>/dev/null
  code=$?
  took=$((SECONDS - start))
}

# Starts msgsieve in the background the same way; its pid in pid.
start() {
  local err=$1
  shift
  (cd "$dir/work" && exec "${as[@]}" env MSGSIEVE_FBB_DIR="$dir/fbb" "${penv[@]}" "$bin" "$@" \
    >"$dir/out.txt" 2>"$err") &
  pid=$!
}

# Pauses the next run at its first write to its standard error file.
pause_at_stderr() {
  mkdir -p "$dir/p"
  [ ${#as[@]} -eq 0 ] || chown nobody:nogroup "$dir/p"
  penv=("LD_PRELOAD=$lib" "FAULT_PAUSE_DIR=$dir/p" "FAULT_PAUSE=write */stderr.txt")
}

held() { run "$1" m.mes B QQ9ZZZ ALL 0; }

expect_held_written() {
  [ "$code" = 3 ] || fail "exit code $code, want 3"
  [ "$(grep -c $'^101\r$' "$dir/fbb/HELDLOG.REP")" = 1 ] || fail "the old record is gone"
  grep -q $'^QQ9ZZZ\r$' "$dir/fbb/HELDLOG.REP" || fail "no record of the held message"
  grep -q $'^HOLD: ' "$dir/work/mail.in" || fail "no notice in the import file"
  [ "$(tail -c 5 "$dir/work/mail.in")" = $'/EX\r' ] || fail "the notice is not whole"
}

run_lock_free() { flock -n -E 99 "$dir/fbb" true; }

part_filter_order() {
  setup
  pause_at_stderr
  start "$dir/stderr.txt" m.mes B QQ9ZZZ ALL 0
  if wait_for "$dir/p/paused.1" 10; then
    grep -q $'^QQ9ZZZ\r$' "$dir/fbb/HELDLOG.REP" || fail "console before the record"
    grep -q $'^HOLD: ' "$dir/work/mail.in" || fail "console before the notice"
    run_lock_free || fail "console written under the run lock"
  else
    fail "the run never wrote its console"
  fi
  touch "$dir/p/go.1"
  wait "$pid"
  code=$?
  expect_held_written
  grep -q '^Mailnr TD' "$dir/stderr.txt" || fail "no console summary"
}

part_filter_full_pipe() {
  setup
  fill_fifo
  held "$dir/full"
  drop_fifo
  [ "$took" -le 10 ] || fail "the run took $took s"
  expect_held_written
}

part_filter_full_socket() {
  command -v python3 >/dev/null || { echo "SKIP $part: python3 is missing"; return; }
  setup
  # A socket pair, one end filled up and never read, the other the run's
  # standard error.
  code=$(cd "$dir/work" && python3 - "$bin" "$dir/fbb" "${as[@]}" <<'PY'
import os, socket, subprocess, sys
bin_path, fbb = sys.argv[1], sys.argv[2]
prefix = sys.argv[3:]
a, b = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
b.setblocking(False)
try:
    while True:
        b.send(b"x" * 65536)
except BlockingIOError:
    pass
b.setblocking(True)
env = dict(os.environ, MSGSIEVE_FBB_DIR=fbb)
try:
    p = subprocess.run(prefix + [bin_path, "m.mes", "B", "QQ9ZZZ", "ALL", "0"], stderr=b,
                       stdout=subprocess.DEVNULL, env=env, timeout=20)
    print(p.returncode)
except subprocess.TimeoutExpired:
    print("timeout")
PY
)
  expect_held_written
}

part_filter_closed_pipe() {
  setup
  held >(true)
  expect_held_written
}

part_report_order() {
  local kind
  for kind in nothing cut; do
    setup
    if [ $kind = nothing ]; then
      printf '1999-12-31, 23.59.58\r\n' >"$dir/fbb/HELDLOG.REP"
    else
      printf '102\r\n' >>"$dir/fbb/HELDLOG.REP"
    fi
    pause_at_stderr
    start "$dir/stderr.txt" /REPORT
    if wait_for "$dir/p/paused.1" 10; then
      [ ! -e "$dir/work/mail.lck" ] || fail "$kind: standard error written under FBB's import lock"
      run_lock_free || fail "$kind: standard error written under the run lock"
    else
      fail "$kind: the run never wrote its line"
    fi
    touch "$dir/p/go.1"
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || fail "$kind: exit code $code, want 0"
    grep -q '^msgsieve: ' "$dir/stderr.txt" || fail "$kind: no line on the standard error"
  done
}

part_report_full_pipe() {
  local kind
  for kind in reported nothing; do
    setup
    [ $kind = nothing ] && printf '1999-12-31, 23.59.58\r\n' >"$dir/fbb/HELDLOG.REP"
    fill_fifo
    run "$dir/full" /REPORT
    drop_fifo
    [ "$took" -le 10 ] || fail "$kind: the run took $took s"
    [ "$code" = 0 ] || fail "$kind: exit code $code, want 0"
    if [ $kind = reported ]; then
      grep -q '^HELD Mail Report' "$dir/work/mail.in" || fail "no report"
      [ "$(wc -l <"$dir/fbb/HELDLOG.REP")" = 1 ] || fail "the log was not restarted"
    fi
  done
}

run_parts_as_each_user console.sh
