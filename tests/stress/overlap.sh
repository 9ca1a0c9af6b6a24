#!/usr/bin/env bash
# Overlapping runs: no held-mail record is lost or doubled, and every message
# in FBB's import file is whole, while filter runs and report runs overlap.
#
#   overlap.sh MSGSIEVE [notices|fbb|lock_order|kills]...
#
# notices: 8 workers make 500 held filter runs in total, each appending a
#   hold notice to the import file, while 20 report runs happen among them;
#   nothing reads the import file until the end. Then every held run has
#   exactly one notice, every message in the file is whole, and the records
#   in all reports plus those left in the log are the held runs, exactly.
# fbb: the same without hold notices, so only the report runs write the
#   import file, while a stand-in for FBB keeps taking FBB's import lock,
#   reading the import file and deleting it. Again the records reported plus
#   those left are the held runs, exactly, and every read holds only whole
#   messages.
# lock_order: FBB has the messages it imports filtered while it holds its
#   import lock, so a held filter run under that lock must not wait for a
#   report run that waits for the lock (a report run that takes the run lock
#   first gives up after 30 s with run-time error 032, and FBB waits as
#   long).
# kills: report runs over 2,000 records each, killed with SIGKILL at random
#   moments of their run, until 200 were killed (some finish first; a killed
#   run may leave part of a report message, which the next one cuts off
#   before it writes). Afterwards
#   every message in the import file is whole, every record is in a report
#   or still in the log (a run killed after its report was written but
#   before the log was restarted reports its records again next time), and
#   the next report run proceeds at once: it does not wait for a lock that a
#   killed run left.
# Without a part named, all run. Every held run has its own six-digit
# recipient, which the notices, the report rows and the log records all show
# (the message number is empty on Linux FBB).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

[ $# -ge 1 ] || { echo "usage: overlap.sh MSGSIEVE [notices|fbb|lock_order|kills]..." >&2; exit 2; }
bin=$(realpath "$1")
shift
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(notices fbb lock_order kills)

readonly kWorkers=8 kHeldRuns=500 kReportRuns=20
readonly kFirstId=100001
# A report run follows every kReportEvery-th held run, in whichever worker
# made it.
readonly kReportEvery=$((kHeldRuns / kReportRuns))

crlf() { sed 's/$/\r/'; }

failures=0
fail() {
  echo "FAIL $part: $*"
  failures=$((failures + 1))
}

# The scratch FBB directory ($dir/fbb) and working directory ($dir/work) of
# a part; $1 is the recipient's notice keyword.
setup() {
  dir=$(mktemp -d)
  mkdir -p "$dir/fbb" "$dir/work/m/held-messages-aaa"
  printf '%s\n' QQ1XYZ "$dir/work/mail.in" OFF QQ0AAA "$1" REPORT | crlf >"$dir/fbb/MSGSIEVE.CFG"
  local id
  for ((id = kFirstId; id < kFirstId + kHeldRuns; id++)); do
    {
      printf '%s\n' "R:260301/1200Z @:QQ1XYZ.#QQ.EU \$:${id}_QQ9ZZZ" \
        "R:260301/1150Z @:QQ9ZZZ.#QQ.EU \$:${id}_QQ9ZZZ" '' "From: QQ9ZZZ" "To:   ALL" '' \
        "Message $id, cut short:" | crlf
      printf '\001\002\003\004\005\006\007\010\016\017\020\021\022\023\024\025\r\n'
    } >"$dir/work/m/held-messages-aaa/$id"
  done
}

# Worker $1 of kWorkers: its share of the held runs and of the report runs.
# Failures are noted in $dir/errors.
worker() {
  local w=$1 id code
  cd "$dir/work" || exit 1
  for ((id = kFirstId + w; id < kFirstId + kHeldRuns; id += kWorkers)); do
    MSGSIEVE_FBB_DIR=$dir/fbb "$bin" "m/held-messages-aaa/$id" B QQ9ZZZ "$id" 2>>"$dir/filter_stderr"
    code=$?
    [ $code = 3 ] || echo "filter run $id ended with $code" >>"$dir/errors"
    if [ $(((id - kFirstId + 1) % kReportEvery)) = 0 ]; then
      MSGSIEVE_FBB_DIR=$dir/fbb "$bin" /REPORT >/dev/null 2>>"$dir/report_stderr"
      code=$?
      [ $code = 0 ] || echo "report run ended with $code" >>"$dir/errors"
      echo report >>"$dir/reports_run"
    fi
  done
}

# FBB's part: take the import lock (created exclusively), read the import
# file whole and delete it, release the lock; until told to stop and the
# file is gone.
fbb_stand_in() {
  local n=0
  cd "$dir/work" || exit 1
  set -o noclobber
  while [ ! -e "$dir/stop" ] || [ -e mail.in ]; do
    if { : >mail.lck; } 2>/dev/null; then
      if [ -e mail.in ]; then
        cat mail.in >"$dir/reads/$n"
        rm mail.in
        n=$((n + 1))
      fi
      rm -f mail.lck
    fi
    sleep 0.005
  done
}

# Splits the import text on stdin into whole messages, as the program writes
# them: "SP ..." line, subject, body, "/EX". Prints one line per message:
# "notice ID" for a hold notice with the recipient of its row, or "report
# ID..." for a report with the recipients of its rows; prints "broken ..."
# for anything that is not a whole message.
parse_import() {
  tr -d '\r' | awk -v notice='^HOLD: B QQ9ZZZ > [0-9]+: Garbage$' -f "$here/import_messages.awk"
}

# The recipients of the records left in the held-mail log (line 5 of each).
log_ids() {
  tr -d '\r' <"$dir/fbb/HELDLOG.REP" | awk 'NR > 1 && (NR - 6) % 10 == 0'
}

# Checks that the numbers on stdin are the held runs, each exactly once.
check_ids() {
  local got
  got=$(sort | uniq -c | awk '$1 != 1 { print "number " $2 " appears " $1 " times" }')
  [ -z "$got" ] || fail "$got"
  local missing extra
  missing=$(comm -13 <(sort -u "$1") <(seq "$kFirstId" $((kFirstId + kHeldRuns - 1))))
  [ -z "$missing" ] || fail "records lost: $(tr '\n' ' ' <<<"$missing")"
  extra=$(comm -23 <(sort -u "$1") <(seq "$kFirstId" $((kFirstId + kHeldRuns - 1))))
  [ -z "$extra" ] || fail "records of no held run: $(tr '\n' ' ' <<<"$extra" | head -c 200)"
}

run_workers() {
  local w pids=()
  : >"$dir/filter_stderr"
  : >"$dir/report_stderr"
  for ((w = 0; w < kWorkers; w++)); do
    worker "$w" &
    pids+=($!)
  done
  wait "${pids[@]}"
  # Every held run tells of its hold in one whole line of its own, among
  # the summaries and beside the warning of a configuration without
  # notices; a report run may find nothing to report when another one has
  # just reported. No other line of msgsieve's goes to the standard error.
  sed -n 's/^msgsieve: held B QQ9ZZZ -> \([0-9]*\), 171 bytes, BID [0-9]*_QQ9ZZ: Garbage$/\1/p' \
    "$dir/filter_stderr" >"$dir/ids_held"
  check_ids "$dir/ids_held" <"$dir/ids_held"
  grep '^msgsieve: ' "$dir/filter_stderr" |
    grep -v -e '^msgsieve: held B ' -e '^msgsieve: configuration .*: no recipient gets hold notices' |
    head -n 5 >>"$dir/errors"
  grep -v '^msgsieve: nothing to report: ' "$dir/report_stderr" | head -n 5 >>"$dir/errors"
  [ ! -s "$dir/errors" ] || fail "$(head -n 5 "$dir/errors")"
  local reports
  reports=$(wc -l <"$dir/reports_run")
  [ "$reports" = "$kReportRuns" ] || fail "$reports report runs, want $kReportRuns"
}

part_notices() {
  setup HELDMAIL
  run_workers
  local parsed
  parsed=$(parse_import <"$dir/work/mail.in")
  grep '^broken' <<<"$parsed" | head -n 5 | while read -r line; do fail "import file: $line"; done
  # Every held run has exactly one notice.
  grep '^notice ' <<<"$parsed" | cut -d' ' -f2 >"$dir/ids_notices"
  check_ids "$dir/ids_notices" <"$dir/ids_notices"
  { grep '^report' <<<"$parsed" | tr ' ' '\n' | grep -E '^[0-9]+$'; log_ids; } >"$dir/ids_records"
  check_ids "$dir/ids_records" <"$dir/ids_records"
  echo "notices: $(wc -l <"$dir/ids_notices") notices, $(grep -c '^report' <<<"$parsed") reports," \
    "$(log_ids | wc -l) records left in the log"
}

part_fbb() {
  setup NONE
  mkdir "$dir/reads"
  fbb_stand_in &
  local fbb_pid=$!
  run_workers
  touch "$dir/stop"
  wait "$fbb_pid"
  [ ! -e "$dir/work/mail.lck" ] || fail "the import lock was left behind"
  local reads=0 f parsed
  : >"$dir/ids_records"
  for f in "$dir"/reads/*; do
    [ -e "$f" ] || continue
    reads=$((reads + 1))
    parsed=$(parse_import <"$f")
    grep '^broken' <<<"$parsed" | head -n 5 | while read -r line; do fail "read ${f##*/}: $line"; done
    grep '^notice' <<<"$parsed" | head -n 1 | while read -r line; do fail "unexpected $line"; done
    grep '^report' <<<"$parsed" | tr ' ' '\n' | grep -E '^[0-9]+$' >>"$dir/ids_records"
  done
  log_ids >>"$dir/ids_records"
  check_ids "$dir/ids_records" <"$dir/ids_records"
  echo "fbb: $reads reads of the import file, $(log_ids | wc -l) records left in the log"
}

# FBB takes its import lock and, holding it, has a held message filtered
# while a report run starts; both must end at once with their usual codes.
part_lock_order() {
  setup NONE
  cd "$dir/work" || return
  local id=$kFirstId start took fbb_code
  # A record for the report run to report.
  MSGSIEVE_FBB_DIR=$dir/fbb "$bin" "m/held-messages-aaa/$((id + 1))" B QQ9ZZZ ALL 2>/dev/null
  (
    set -o noclobber
    : >mail.lck
    sleep 0.5
    MSGSIEVE_FBB_DIR=$dir/fbb "$bin" "m/held-messages-aaa/$id" B QQ9ZZZ ALL 2>/dev/null
    echo $? >"$dir/fbb_filter_code"
    rm -f mail.lck
  ) &
  local fbb_pid=$!
  sleep 0.2
  start=$SECONDS
  MSGSIEVE_FBB_DIR=$dir/fbb "$bin" /REPORT >"$dir/report_out"
  local code=$?
  wait "$fbb_pid"
  took=$((SECONDS - start))
  fbb_code=$(cat "$dir/fbb_filter_code")
  cd - >/dev/null || return
  [ "$code" = 0 ] || fail "the report run ended with $code: $(tr -d '\r' <"$dir/report_out")"
  [ "$fbb_code" = 3 ] || fail "the filter run under FBB's lock ended with $fbb_code"
  [ "$took" -lt 10 ] || fail "the runs took $took s"
  echo "lock_order: a report run and a filter run under FBB's import lock took $took s"
}

readonly kKills=200 kBatch=2000

# Appends kBatch records to the log, their recipients numbered from $1, as
# held runs would: a missing log, or one that holds nothing, starts with its
# start line.
add_batch() {
  local log=$dir/fbb/HELDLOG.REP
  if [ ! -s "$log" ] || [ -z "$(tr -d '\032' <"$log" | head -c 1)" ]; then
    printf '0000-00-00, 00.00.00\r\n' >"$log"
  fi
  awk -v first="$1" -v n="$kBatch" 'BEGIN {
    for (i = 0; i < n; i++) printf "\r\nB\r\n \r\n%d\r\n%d\r\n\r\nQQ9ZZZ\r\n\r\n\r\nGarbage\r\n", 100 + i % 900, first + i
  }' >>"$log"
  seq "$1" $(($1 + kBatch - 1)) >>"$dir/ids_added"
}

# Microseconds since the epoch, without a fork.
now_us() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }

part_kills() {
  setup NONE
  cd "$dir/work" || return
  export MSGSIEVE_FBB_DIR=$dir/fbb
  : >"$dir/ids_added"
  local next_id=100000 i start took=0 shortest=0 code killed=0 finished=0 torn=0
  # How long a whole run takes here: the kills fall within that time.
  for i in 1 2 3 4 5; do
    add_batch $next_id
    next_id=$((next_id + kBatch))
    start=$(now_us)
    "$bin" /REPORT >/dev/null 2>>"$dir/report_lines" ||
      echo "a whole report run failed" >>"$dir/errors"
    took=$(($(now_us) - start))
    [ "$shortest" = 0 ] || [ "$took" -lt "$shortest" ] && shortest=$took
  done
  # A wait without a fork: read from a FIFO that nobody writes.
  mkfifo "$dir/never"
  local never
  exec {never}<>"$dir/never"
  # The kills fall at a random moment within span_us of the start; the span
  # shrinks a little after each run that finished first (starting a run
  # takes the shell some of it) and grows back after each kill.
  local span_us=$shortest delay
  for ((i = 0; killed < kKills && i < 3 * kKills; i++)); do
    if [ "$(tr -d '\r' <"$dir/fbb/HELDLOG.REP" 2>/dev/null | wc -l)" -le 1 ]; then
      add_batch $next_id
      next_id=$((next_id + kBatch))
    fi
    delay=$((RANDOM * span_us / 32768))
    "$bin" /REPORT >/dev/null 2>>"$dir/report_lines" &
    local run=$!
    read -r -t "$(printf '0.%06d' "$delay")" -u "$never"
    kill -KILL "$run" 2>/dev/null
    wait "$run" 2>/dev/null
    code=$?
    case $code in
      137)
        killed=$((killed + 1))
        span_us=$((span_us * 102 / 100 < shortest ? span_us * 102 / 100 : shortest))
        [ "$(tail -c 5 mail.in 2>/dev/null | tr -d '\r\n')" = /EX ] || torn=$((torn + 1))
        ;;
      0)
        finished=$((finished + 1))
        span_us=$((span_us * 9 / 10))
        ;;
      *) echo "report run $i ended with $code" >>"$dir/errors" ;;
    esac
  done 2>/dev/null
  exec {never}>&-
  # The next report run proceeds at once, whatever the last kill left.
  start=$(now_us)
  # (Its lines on standard error may say there is nothing to report: the
  # last kill may have come after the reports were written.)
  "$bin" /REPORT >"$dir/last_out" 2>>"$dir/report_lines"
  code=$?
  took=$((($(now_us) - start) / 1000))
  [ "$code" = 0 ] || fail "the report run after the kills ended with $code: $(tr -d '\r' <"$dir/last_out")"
  [ "$took" -lt 20000 ] || fail "the report run after the kills took $took ms"
  [ ! -e mail.lck ] || fail "the import lock was left behind"
  [ ! -s "$dir/errors" ] || fail "$(head -n 5 "$dir/errors")"
  cd - >/dev/null || return
  local parsed
  parsed=$(parse_import <"$dir/work/mail.in")
  grep '^broken' <<<"$parsed" | head -n 5 | while read -r line; do fail "import file: $line"; done
  { grep '^report' <<<"$parsed" | tr ' ' '\n' | grep -E '^[0-9]+$'; log_ids; } | sort -u >"$dir/ids_kept"
  local lost
  lost=$(comm -23 <(sort -u "$dir/ids_added") "$dir/ids_kept" | head -n 10 | tr '\n' ' ')
  [ -z "$lost" ] || fail "records lost: $lost"
  [ "$killed" = "$kKills" ] || fail "only $killed runs were killed"
  echo "kills: $killed runs killed ($torn in the middle of a report message), $finished" \
    "finished first, $(grep -c '^report' <<<"$parsed") reports, $(wc -l <"$dir/ids_added")" \
    "records; a whole run took $shortest us"
}

for part in "${parts[@]}"; do
  case $part in
    notices) part_notices ;;
    fbb) part_fbb ;;
    lock_order) part_lock_order ;;
    kills) part_kills ;;
    *) echo "unknown part $part" >&2; exit 2 ;;
  esac
  if [ "$failures" = 0 ]; then rm -rf "$dir"; else echo "kept $dir"; fi
done
[ "$failures" = 0 ]
