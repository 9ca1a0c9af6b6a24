#!/usr/bin/env bash
# FBB's import lock (mail.lck) and the run lock under signals, kills and
# contention. Runs are interleaved deterministically with the pause points
# of the fault library (fault_inject.c): a paused run waits inside a chosen
# call until the test lets it go on.
#
#   locks.sh MSGSIEVE FAULT_LIBRARY [PART...]
#
# signals: a report run inside both locks that gets SIGTERM, SIGINT, SIGHUP
#   or SIGQUIT removes FBB's import lock and ends by that signal.
# signal_edges: a held filter run that gets SIGTERM while it makes its
#   import lock (before the lock has its name, or right after), while it
#   removes it, or after it removed it (another program's lock in its place
#   by then) leaves no lock of its own and removes no other program's lock,
#   and ends by the signal.
# killed: a report run killed with SIGKILL inside both locks leaves a lock
#   that carries its process id; the next report run takes it over at once.
# takeover: two report runs meet at a stale lock; while one removes it, the
#   other must not take the lock, and the first one's lock must stand while
#   it works (the other's release must not remove it).
# boundary: a lock without a process id that is 299 s old is waited for; one
#   that is 301 s old is taken over.
# mend: a report run killed in the middle of writing its report message
#   leaves part of it in the import file; the next run of ours that writes
#   there (a report run, or a held filter run with hold notices) cuts it off
#   first, and every message in the import file is whole.
# reused_pid: a report run killed inside both locks whose process id another
#   process has taken since: its lock is dead all the same (nobody holds its
#   flock) and the next report run takes it over at once.
# foreign: a report run killed before it wrote anything; another program
#   then appends messages (LF line ends, a byte 26 after one): the next run
#   of ours keeps them, and its notice starts on a line of its own.
# finished: a report run killed once its report is whole (at the removal of
#   its lock); another program's message follows it: nothing is cut.
# notice_lock: a held filter run beside another program's live import lock
#   waits 3 s, writes its record and gives up its notice (032, exit 3); beside
#   one older than 300 s it takes the lock over and writes its notice.
# huge: a held filter run whose notice copies a 5 MiB message, killed during
#   the notice's second piece, leaves a part of it; the next run cuts it off.
# dangling: a dangling symbolic link as the import lock makes no run spin:
#   a filter run gives up its notice after 3 s, a report run ends after 30 s
#   with 032, using little processor time; a link older than 300 s is taken
#   over (the link alone). Takes 30 s; without PART it is left out.
# run_lock_wait: while another process holds the run lock, a held filter run
#   ends after 10 s with run-time error 032 and exit code 3 (the hold stands)
#   and a report run after 30 s with 032, removing FBB's import lock; neither
#   writes anything. Takes 30 s; without PART it is left out.
#   locks.sh --unprivileged MSGSIEVE FAULT_LIBRARY [PART...]
# runs the parts as the user nobody when it is started as root (root can
# read and remove every lock, so some faults show only without it).
set -uo pipefail

if [ "${1:-}" = --unprivileged ]; then
  shift
  if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || { echo "locks.sh: setpriv (util-linux) is missing" >&2; exit 2; }
    exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups bash "$0" "$@"
  fi
fi
[ $# -ge 2 ] || { echo "usage: locks.sh MSGSIEVE FAULT_LIBRARY [PART...]" >&2; exit 2; }
bin=$(realpath "$1")
lib=$(realpath "$2")
shift 2
parts=("$@")
[ ${#parts[@]} -gt 0 ] ||
  parts=(signals signal_edges killed takeover boundary mend reused_pid foreign finished notice_lock huge)
command -v flock >/dev/null || { echo "locks.sh: flock (util-linux) is missing" >&2; exit 2; }
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
ulimit -c 0  # SIGQUIT would leave a core file

. "$(dirname "$0")/fault_lib.sh"

readonly kEarlier=$'SP QQ0SYS < QQ0BBB\r\nEarlier message\r\n\r\ntext\r\n/EX\r\n'
# The import file after the three records were reported once.
readonly kReported='Earlier message,HELD Mail Report rows 101 102 103'

# A scratch FBB directory with a configuration (hold notices and reports to
# QQ0SYS) and a log of three records, 101 to 103; a working directory with
# an import file holding one message and a held message (garbage) m.mes.
setup() {
  dir=$(mktemp -d)
  mkdir -p "$dir/fbb" "$dir/work"
  printf '%s\n' QQ0BBB mail.in OFF QQ0SYS HELDMAIL REPORT | crlf >"$dir/fbb/MSGSIEVE.CFG"
  {
    echo '0000-00-00, 00.00.00'
    for id in 101 102 103; do printf '%s\n' "$id" B ' ' 1000 ALL '' QQ9ZZZ '' '' Garbage; done
  } | crlf >"$dir/fbb/HELDLOG.REP"
  cp "$dir/fbb/HELDLOG.REP" "$dir/log_before"
  printf '%s' "$kEarlier" >"$dir/work/mail.in"
  printf 'R:260301/1200Z @:QQ0BBB.#QQ.EU $:4711_QQ9ZZZ\r\n\r\n\001\002\003\004\005\006 cut\r\n' \
    >"$dir/work/m.mes"
}

# Starts msgsieve in the background in the working directory: tag, then
# NAME=VALUE settings for its environment, then "--" and its arguments. Its
# pid goes to pid[tag], its output to $dir/tag.out and $dir/tag.err.
declare -A pid
start() {
  local tag=$1 env=()
  shift
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  (cd "$dir/work" && exec env MSGSIEVE_FBB_DIR="$dir/fbb" "${env[@]}" "$bin" "$@" \
    >"$dir/$tag.out" 2>"$dir/$tag.err") &
  pid[$tag]=$!
}

# The same in the foreground, ended after 60 s at most; the exit code in code.
run() {
  local tag=$1 env=()
  shift
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  # (The shell's note on a run that a signal ended goes nowhere.)
  { (cd "$dir/work" && exec timeout 60 env MSGSIEVE_FBB_DIR="$dir/fbb" "${env[@]}" "$bin" "$@" \
    >"$dir/$tag.out" 2>"$dir/$tag.err"); } 2>/dev/null
  code=$?
}

# Waits for the background run $1 (at most 60 s); its exit code in code.
# (The shell's note on a run that a signal ended goes nowhere.)
finish() {
  local i
  for ((i = 0; i < 3000; i++)); do
    kill -0 "${pid[$1]}" 2>/dev/null || break
    sleep 0.02
  done
  kill -KILL "${pid[$1]}" 2>/dev/null
  wait "${pid[$1]}"
  code=$?
} 2>/dev/null

# The environment of a run that pauses at points $2 (see fault_inject.c),
# with its pause files in directory $1: into the array penv.
pause_env() {
  mkdir -p "$1"
  penv=("LD_PRELOAD=$lib" "FAULT_PAUSE_DIR=$1" "FAULT_PAUSE=$2")
}

# Prints the subjects of the messages in an import file, joined by ",",
# then "rows" and the message numbers of the report rows, when every message
# is whole ("SP ..." to "/EX"); "broken ..." otherwise.
messages() {
  tr -d '\r' <"$1" | awk '
    inside == 0 { if ($0 ~ /^SP /) { inside = 1; subject = 1 } else { print "broken: text outside a message at line " NR; bad = 1 } next }
    subject { subjects = subjects (subjects == "" ? "" : ",") $0; subject = 0; next }
    $0 ~ /^SP / { print "broken: a message inside a message at line " NR; bad = 1; next }
    $0 == "/EX" { inside = 0; next }
    $0 ~ /^   1[0-9][0-9] / { rows = rows " " $1 }
    END {
      if (inside) { print "broken: a message without its end line"; bad = 1 }
      if (!bad) print subjects " rows" rows
    }'
}

expect_messages() {  # file, what messages() must print
  local got
  got=$(messages "$1")
  [ "$got" = "$2" ] || fail "import file: $got, want $2"
}

log_restarted() {
  [[ "$(cat "$dir/fbb/HELDLOG.REP")" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2},\ [0-9.]{8}$'\r'$ ]]
}

part_signals() {
  local sig number
  for sig in TERM INT HUP QUIT; do
    setup
    pause_env "$dir/p" "open-read */HELDLOG.REP"
    start r "${penv[@]}" -- /REPORT
    wait_for "$dir/p/paused.1" 10 || { fail "SIG$sig: the run never got inside"; continue; }
    [ -e "$dir/work/mail.lck" ] || fail "SIG$sig: no import lock while the run is inside"
    kill -"$sig" "${pid[r]}"
    finish r
    number=$(kill -l "$sig")
    [ "$code" = $((128 + number)) ] || fail "SIG$sig: the run ended with $code"
    [ ! -e "$dir/work/mail.lck" ] || fail "SIG$sig: the import lock was left behind"
    cmp -s "$dir/log_before" "$dir/fbb/HELDLOG.REP" || fail "SIG$sig: the log changed"
    cmp -s "$dir/work/mail.in" <(printf '%s' "$kEarlier") || fail "SIG$sig: the import file changed"
    rm -rf "$dir"
  done
}

# A held run paused at point $1, sent SIGTERM there (and let go on); its
# exit code in code. $2, when given, is a command run at the pause, before
# the signal.
term_held_at() {
  setup
  pause_env "$dir/p" "$1"
  start held "${penv[@]}" -- m.mes B QQ9ZZZ ALL 0
  wait_for "$dir/p/paused.1" 10 || { fail "$1: the run never got there"; return 1; }
  [ -z "${2:-}" ] || "$2"
  kill -TERM "${pid[held]}"
  touch "$dir/p/go.1"
  finish held
  [ "$code" = 143 ] || fail "$1: the run ended with $code"
}

# Between the cases of a part: the scratch directory goes unless it shows a
# failure.
next_case() {
  if [ "$failures" = "$case_failures" ]; then rm -rf "$dir"; else echo "kept $dir"; fi
  case_failures=$failures
}

put_foreign_lock() { printf 'import tool\n' >"$dir/work/mail.lck"; }

part_signal_edges() {
  case_failures=$failures
  # Making the lock: it has no name yet, and none is left.
  if term_held_at "write */work/#*"; then
    [ ! -e "$dir/work/mail.lck" ] || fail "making the lock: a lock was left behind"
    cmp -s "$dir/work/mail.in" <(printf '%s' "$kEarlier") || fail "making the lock: the import file changed"
    cmp -s "$dir/log_before" "$dir/fbb/HELDLOG.REP" || fail "making the lock: the log changed"
  fi
  next_case
  # Named a moment ago: it is the run's lock already, and it goes.
  if term_held_at "linked *mail.lck"; then
    [ ! -e "$dir/work/mail.lck" ] || fail "named a moment ago: the lock was left behind"
    cmp -s "$dir/work/mail.in" <(printf '%s' "$kEarlier") || fail "named a moment ago: the import file changed"
  fi
  next_case
  # Removing the lock: the notice is whole, and the lock goes.
  if term_held_at "unlink *mail.lck"; then
    [ ! -e "$dir/work/mail.lck" ] || fail "removing the lock: it was left behind"
    expect_messages "$dir/work/mail.in" "Earlier message,HOLD: B QQ9ZZZ > ALL: Garbage rows"
  fi
  next_case
  # Removed, and another program's lock there since: that one stays.
  if term_held_at "close */work/#*" put_foreign_lock; then
    [ "$(cat "$dir/work/mail.lck" 2>/dev/null)" = "import tool" ] ||
      fail "after the removal: another program's lock was touched"
    expect_messages "$dir/work/mail.in" "Earlier message,HOLD: B QQ9ZZZ > ALL: Garbage rows"
  fi
  next_case
}

part_killed() {
  setup
  pause_env "$dir/p" "open-read */HELDLOG.REP"
  start r "${penv[@]}" -- /REPORT
  wait_for "$dir/p/paused.1" 10 || { fail "the run never got inside"; return; }
  kill -KILL "${pid[r]}"
  finish r
  [ "$(cut -d' ' -f1 "$dir/work/mail.lck" 2>/dev/null)" = "${pid[r]}" ] ||
    fail "the lock left does not carry the killed run's process id"
  # Taken over at once: the run does not wait out the 30 s and end with 032.
  run next -- /REPORT
  [ "$code" = 0 ] || fail "the next report run ended with $code: $(cat "$dir/next.out")"
  expect_messages "$dir/work/mail.in" "$kReported"
  [ ! -e "$dir/work/mail.lck" ] || fail "the import lock was left behind"
  log_restarted || fail "the log was not restarted"
}

part_takeover() {
  setup
  touch -d '-10 minutes' "$dir/work/mail.lck"
  # B has judged the stale lock and is about to remove it.
  pause_env "$dir/b" "unlink *mail.lck;open-read */HELDLOG.REP"
  start b "${penv[@]}" -- /REPORT
  wait_for "$dir/b/paused.1" 10 || { fail "run B never came to the stale lock"; return; }
  # A comes to the same lock meanwhile: it must wait, not take the lock.
  pause_env "$dir/a" "write */mail.in"
  start a "${penv[@]}" -- /REPORT
  if wait_for "$dir/a/paused.1" 2; then
    fail "run A got the lock while run B was taking over the stale one"
  fi
  touch "$dir/b/go.1" "$dir/a/go.1"
  # B inside both locks: its lock must stand, whatever A did meanwhile.
  if wait_for "$dir/b/paused.2" 40; then
    [ "$(cut -d' ' -f1 "$dir/work/mail.lck" 2>/dev/null)" = "${pid[b]}" ] ||
      fail "run B works without its lock: mail.lck holds '$(cat "$dir/work/mail.lck" 2>&1)'"
  else
    fail "run B never got inside"
  fi
  touch "$dir/b/go.2"
  finish b
  local code_b=$code
  finish a
  [ "$code_b" = 0 ] || fail "run B ended with $code_b: $(cat "$dir/b.out")"
  [ "$code" = 0 ] || fail "run A ended with $code: $(cat "$dir/a.out")"
  [ ! -e "$dir/work/mail.lck" ] || fail "the import lock was left behind"
  expect_messages "$dir/work/mail.in" "$kReported"
  log_restarted || fail "the log was not restarted"
}

# Sets the lock's modification time to $1 seconds ago, if it is there.
age_lock() { touch -c -d "@$(($(date +%s) - $1))" "$dir/work/mail.lck"; }

# The lock's age is kept where it is while the run looks at it: at 299 s the
# run waits (for 3 s here), the lock stays the same file; at 301 s the run
# takes it over at once and ends (within 10 s here, at once in fact).
part_boundary() {
  setup
  : >"$dir/work/mail.lck"
  age_lock 299
  local inode i
  inode=$(stat -c %i "$dir/work/mail.lck")
  start r -- /REPORT
  for ((i = 0; i < 30; i++)); do
    sleep 0.1
    age_lock 299 2>/dev/null
    [ "$(stat -c %i "$dir/work/mail.lck" 2>/dev/null)" = "$inode" ] ||
      { fail "a lock of 299 s was taken over"; break; }
    kill -0 "${pid[r]}" 2>/dev/null || { fail "the run ended beside a lock of 299 s"; break; }
  done
  rm -f "$dir/work/mail.lck"
  finish r
  [ "$code" = 0 ] || fail "the run ended with $code once the lock was gone"
  rm -rf "$dir"

  setup
  : >"$dir/work/mail.lck"
  age_lock 301
  start r -- /REPORT
  for ((i = 0; i < 100; i++)); do
    kill -0 "${pid[r]}" 2>/dev/null || break
    sleep 0.1
    age_lock 301 2>/dev/null
  done
  kill -0 "${pid[r]}" 2>/dev/null && fail "a lock of 301 s was not taken over"
  rm -f "$dir/work/mail.lck"
  finish r
  [ "$code" = 0 ] || fail "the run beside a lock of 301 s ended with $code"
  expect_messages "$dir/work/mail.in" "$kReported"
}

part_mend() {
  local kill_env=(LD_PRELOAD="$lib" FAULT_CALL=write FAULT_PATH='*/mail.in' FAULT_ERRNO=EIO
    FAULT_SHORT=150 FAULT_KILL=1)
  local next
  for next in report filter; do
    setup
    run killed "${kill_env[@]}" -- /REPORT
    [ "$code" = 137 ] || fail "$next: the run to be killed ended with $code"
    [ "$(wc -c <"$dir/work/mail.in")" = $((${#kEarlier} + 150)) ] ||
      fail "$next: the killed run did not leave part of its message"
    [ -e "$dir/work/mail.lck" ] || fail "$next: the killed run left no lock"
    if [ $next = filter ]; then
      run held -- m.mes B QQ9ZZZ ALL 0
      [ "$code" = 3 ] || fail "filter: the held run ended with $code"
      [ ! -e "$dir/work/mail.lck" ] || fail "filter: the killed run's lock is still there"
      expect_messages "$dir/work/mail.in" "Earlier message,HOLD: B QQ9ZZZ > ALL: Garbage rows"
    fi
    run report -- /REPORT
    [ "$code" = 0 ] || fail "$next: the report run ended with $code: $(cat "$dir/report.out")"
    if [ $next = filter ]; then
      expect_messages "$dir/work/mail.in" "Earlier message,HOLD: B QQ9ZZZ > ALL: Garbage,HELD Mail Report rows 101 102 103"
    else
      expect_messages "$dir/work/mail.in" "$kReported"
    fi
    [ ! -e "$dir/work/mail.lck" ] || fail "$next: the import lock was left behind"
    rm -rf "$dir"
  done
}

part_run_lock_wait() {
  setup
  # Another process holds the run lock: the sleep itself, so that it goes
  # when it is killed.
  (exec 9<"$dir/fbb" && flock 9 && exec sleep 70) >/dev/null 2>&1 &
  local holder=$!
  local i
  for ((i = 0; i < 250; i++)); do
    flock -n "$dir/fbb" true || break
    sleep 0.02
  done
  start filter -- m.mes B QQ9ZZZ ALL 0
  start report -- /REPORT
  finish filter
  local code_filter=$code
  finish report
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  [ "$code_filter" = 3 ] || fail "the filter run ended with $code_filter"
  # A filter run's console is the standard error: its summary, the report
  # line, the diagnostic line.
  local tail_want
  tail_want=$(printf 'Runtime error 032 at 0004:0204.\r\nmsgsieve: cannot lock %s: %s\n' \
    "$dir/fbb" "another run held it for 10 s (run-time error 032)" | od -c)
  [ "$(tail -n 2 "$dir/filter.err" | od -c)" = "$tail_want" ] ||
    fail "the filter run's console ends: $(tail -n 2 "$dir/filter.err")"
  [ ! -s "$dir/filter.out" ] || fail "the filter run wrote to its standard output"
  [ "$code" = 32 ] || fail "the report run ended with $code"
  cmp -s "$dir/report.out" <(printf 'Runtime error 032 at 0004:0415.\r\n') ||
    fail "the report run printed: $(cat "$dir/report.out")"
  [ "$(cat "$dir/report.err")" = \
    "msgsieve: cannot lock $dir/fbb: another run held it for 30 s (run-time error 032)" ] ||
    fail "the report run's diagnostic: $(cat "$dir/report.err")"
  [ ! -e "$dir/work/mail.lck" ] || fail "the report run left FBB's import lock behind"
  cmp -s "$dir/log_before" "$dir/fbb/HELDLOG.REP" || fail "the log changed"
  cmp -s "$dir/work/mail.in" <(printf '%s' "$kEarlier") || fail "the import file changed"
}

part_reused_pid() {
  setup
  pause_env "$dir/p" "open-read */HELDLOG.REP"
  start r "${penv[@]}" -- /REPORT
  wait_for "$dir/p/paused.1" 10 || { fail "the run never got inside"; return; }
  kill -KILL "${pid[r]}"
  finish r
  # Another process has the killed run's id now: a live process in its line.
  sleep 60 &
  local other=$!
  sed -i "1s/^[0-9]*/$other/" "$dir/work/mail.lck"
  run next -- /REPORT
  kill "$other" 2>/dev/null
  wait "$other" 2>/dev/null
  [ "$code" = 0 ] || fail "the next report run ended with $code: $(cat "$dir/next.out")"
  expect_messages "$dir/work/mail.in" "$kReported"
  [ ! -e "$dir/work/mail.lck" ] || fail "the import lock was left behind"
}

readonly kTheirs=$'SP QQ0SYS < QQ0CCC\nTheirs\nLF only\n/EX\n'
readonly kNotice=$'SP QQ0SYS < QQ0BBB\r\nHOLD: B QQ9ZZZ > ALL: Garbage\r\n\r\nMSGSIEVE'

part_foreign() {
  setup
  pause_env "$dir/p" "open-read */HELDLOG.REP"
  start r "${penv[@]}" -- /REPORT
  wait_for "$dir/p/paused.1" 10 || { fail "the run never got inside"; return; }
  kill -KILL "${pid[r]}"
  finish r
  printf '%s' "$kTheirs" >>"$dir/work/mail.in"
  printf 'SP QQ0SYS < QQ0CCC\r\nThird\r\n/EX\032' >>"$dir/work/mail.in"
  run held -- m.mes B QQ9ZZZ ALL 0
  [ "$code" = 3 ] || fail "the held run ended with $code"
  local want="$kEarlier$kTheirs"$'SP QQ0SYS < QQ0CCC\r\nThird\r\n/EX\r\n'"$kNotice"
  [ "$(head -c ${#want} "$dir/work/mail.in")" = "$want" ] ||
    fail "the import file begins: $(head -c 300 "$dir/work/mail.in" | od -c | head -20)"
  expect_messages "$dir/work/mail.in" "Earlier message,Theirs,Third,HOLD: B QQ9ZZZ > ALL: Garbage rows"
  [ ! -e "$dir/work/mail.lck" ] || fail "the import lock was left behind"
}

part_finished() {
  setup
  pause_env "$dir/p" "unlink *mail.lck"
  start r "${penv[@]}" -- /REPORT
  wait_for "$dir/p/paused.1" 10 || { fail "the run never came to remove its lock"; return; }
  kill -KILL "${pid[r]}"
  finish r
  printf '%s' "$kTheirs" >>"$dir/work/mail.in"
  run held -- m.mes B QQ9ZZZ ALL 0
  [ "$code" = 3 ] || fail "the held run ended with $code"
  expect_messages "$dir/work/mail.in" "Earlier message,HELD Mail Report,Theirs,HOLD: B QQ9ZZZ > ALL: Garbage rows 101 102 103"
  [ ! -e "$dir/work/mail.lck" ] || fail "the import lock was left behind"
}

part_notice_lock() {
  setup
  printf 'import tool\n' >"$dir/work/mail.lck"
  run held -- m.mes B QQ9ZZZ ALL 0
  [ "$code" = 3 ] || fail "beside a live lock the held run ended with $code"
  local tail_want
  tail_want=$(printf 'Runtime error 032 at 0004:0304.\r\nmsgsieve: cannot lock %s: %s\n' \
    mail.lck "held by another program for 3 s (run-time error 032)" | od -c)
  [ "$(tail -n 2 "$dir/held.err" | od -c)" = "$tail_want" ] ||
    fail "the held run's console ends: $(tail -n 2 "$dir/held.err")"
  cmp -s "$dir/work/mail.in" <(printf '%s' "$kEarlier") || fail "the import file changed"
  [ "$(cat "$dir/work/mail.lck")" = "import tool" ] || fail "the live lock was touched"
  [ "$(($(wc -l <"$dir/fbb/HELDLOG.REP") - $(wc -l <"$dir/log_before")))" = 10 ] ||
    fail "the held run wrote no record"
  age_lock 301
  run held2 -- m.mes B QQ9ZZZ ALL 0
  [ "$code" = 3 ] || fail "beside a stale lock the held run ended with $code"
  grep -q 'Runtime error' "$dir/held2.err" && fail "beside a stale lock: $(tail -n 2 "$dir/held2.err")"
  expect_messages "$dir/work/mail.in" "Earlier message,HOLD: B QQ9ZZZ > ALL: Garbage rows"
  [ ! -e "$dir/work/mail.lck" ] || fail "the import lock was left behind"
}

part_huge() {
  setup
  printf '%s\n' QQ0BBB mail.in OFF QQ0AAA HELDMAIL REPORT | crlf >"$dir/fbb/MSGSIEVE.CFG"
  head -c $((5 * 1024 * 1024)) /dev/zero | tr '\0' '\001' | fold -w 200 | crlf >"$dir/work/m.mes"
  run killed LD_PRELOAD="$lib" FAULT_CALL=write FAULT_PATH='*/mail.in' FAULT_ERRNO=EIO \
    FAULT_SKIP=1 FAULT_SHORT=150 FAULT_KILL=1 -- m.mes B QQ9ZZZ ALL 0
  [ "$code" = 137 ] || fail "the run to be killed ended with $code"
  # More than the first piece (128 KiB, less the room a last line may leave).
  [ "$(wc -c <"$dir/work/mail.in")" -gt 100000 ] ||
    fail "the killed run did not leave part of its notice: $(wc -c <"$dir/work/mail.in")"
  run report -- /REPORT
  [ "$code" = 0 ] || fail "the report run ended with $code: $(cat "$dir/report.out")"
  expect_messages "$dir/work/mail.in" "$kReported"
}

# Runs the program under GNU time; its processor seconds in cpu.
timed_run() {
  local tag=$1
  shift
  { (cd "$dir/work" && exec timeout 60 env MSGSIEVE_FBB_DIR="$dir/fbb" /usr/bin/time -f '%U %S' \
    -o "$dir/$tag.time" "$bin" "$@" >"$dir/$tag.out" 2>"$dir/$tag.err"); } 2>/dev/null
  code=$?
  cpu=$(tail -n 1 "$dir/$tag.time" 2>/dev/null | awk '{ print int($1 + $2) }')
}

part_dangling() {
  [ -x /usr/bin/time ] || { fail "GNU time (/usr/bin/time) is missing"; return; }
  setup
  ln -s "$dir/nowhere/lock" "$dir/work/mail.lck"
  timed_run held m.mes B QQ9ZZZ ALL 0
  [ "$code" = 3 ] || fail "the held run ended with $code"
  tail -n 1 "$dir/held.err" | grep -q 'held by another program for 3 s (run-time error 032)' ||
    fail "the held run's console ends: $(tail -n 2 "$dir/held.err")"
  [ "${cpu:-99}" -lt 2 ] || fail "the held run used $cpu s of processor time"
  timed_run report /REPORT
  [ "$code" = 32 ] || fail "the report run ended with $code"
  [ "${cpu:-99}" -lt 3 ] || fail "the report run used $cpu s of processor time"
  cmp -s "$dir/work/mail.in" <(printf '%s' "$kEarlier") || fail "the import file changed"
  [ -L "$dir/work/mail.lck" ] || fail "the live link was removed"
  touch -h -d '-10 minutes' "$dir/work/mail.lck"
  run report2 -- /REPORT
  [ "$code" = 0 ] || fail "beside a stale link the report run ended with $code"
  expect_messages "$dir/work/mail.in" "$kReported"
  [ ! -e "$dir/nowhere" ] && [ ! -L "$dir/work/mail.lck" ] || fail "the link was followed or left"
}

for part in "${parts[@]}"; do
  before=$failures
  case $part in
    signals | signal_edges | killed | takeover | boundary | mend | run_lock_wait | reused_pid | foreign | \
      finished | notice_lock | huge | dangling) "part_$part" ;;
    *) echo "unknown part $part" >&2; exit 2 ;;
  esac
  if [ "$failures" = "$before" ]; then
    echo "ok   $part"
    rm -rf "$dir"
  else
    echo "kept $dir"
  fi
done
[ "$failures" = 0 ]
