#!/usr/bin/env bash
# FBB's importer, filter runs and report runs at once, with SIGKILLs at
# random moments: nothing is lost and nothing is torn.
#
#   import_kills.sh MSGSIEVE IMPORTER_STAND_IN [ROUNDS]
#
# A stand-in for FBB's importer (importer_stand_in.cc) takes the import file
# whenever the import lock is absent, reads it and deletes it, as FBB does;
# like FBB, it never imports while one of its filter runs is going (FBB runs
# its filter and waits for it), so the filter runs, one at a time, hold the
# stand-in's busy file for their whole run. Report runs (cron) run beside
# both at any moment.
# Meanwhile 4 workers make ROUNDS rounds in all (1000 unless given): in each
# a held filter run with a hold notice and, every other round, a report run
# beside it; one filter run in four and one report run in three is killed
# with SIGKILL at a random moment of its run. At the end one more report
# run reports what is left, and the stand-in takes the last import file.
#
# Then every read of the import file holds only whole messages; every held
# run that was not killed has its record in at least one report (a report
# run that cannot tell whether FBB got its report keeps the log and reports
# again) and its notice imported exactly once; a killed run's notice is
# imported at most once; no report row or notice names a run that never
# was; the log holds no record, and no import lock is left.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

[ $# -ge 2 ] || { echo "usage: import_kills.sh MSGSIEVE IMPORTER_STAND_IN [ROUNDS]" >&2; exit 2; }
bin=$(realpath "$1")
stand_in=$(realpath "$2")
rounds=${3:-1000}
readonly kWorkers=4 kFirstId=100000
readonly kFilterKillEvery=4 kReportKillEvery=3 kReportEvery=2
# The kills fall within this many microseconds of a run's start.
readonly kKillSpanUs=1000

crlf() { sed 's/$/\r/'; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

dir=$(mktemp -d)
mkdir -p "$dir/fbb" "$dir/work" "$dir/reads" "$dir/runs"
printf '%s\n' QQ1XYZ mail.in OFF QQ0AAA HELDMAIL REPORT | crlf >"$dir/fbb/MSGSIEVE.CFG"
{
  printf '%s\n' 'R:260301/1200Z @:QQ1XYZ.#QQ.EU $:4711_QQ9ZZZ' '' 'From: QQ9ZZZ' 'To:   ALL' '' \
    'A message cut short:' | crlf
  printf '\001\002\003\004\005\006\007\010\016\017\020\021\022\023\024\025\r\n'
} >"$dir/work/m.mes"
export MSGSIEVE_FBB_DIR=$dir/fbb

# A wait without a fork: read from a FIFO that nobody writes.
mkfifo "$dir/never"

# Runs msgsieve in the background (arguments), killed after a random moment
# when $1 is "kill"; its exit code in code. A filter run first takes FBB's
# busy flock, as FBB standing still while it waits for its filter.
run() {
  local how=$1
  shift
  if [ "$1" = /REPORT ]; then
    "$bin" "$@" >/dev/null 2>>"$dir/runs/stderr.$w" &
  else
    (flock 9 && exec "$bin" "$@") 9>>"$dir/fbb.busy" >/dev/null 2>>"$dir/runs/stderr.$w" &
  fi
  local p=$!
  if [ "$how" = kill ]; then
    local delay=$((RANDOM * kKillSpanUs / 32768))
    read -r -t "$(printf '0.%06d' "$delay")" -u "$never"
    kill -KILL "$p" 2>/dev/null
  fi
  wait "$p" 2>/dev/null
  code=$?
}

worker() {
  w=$1
  cd "$dir/work" || exit 1
  exec {never}<>"$dir/never"
  local r id how report_pid report_how
  for ((r = w; r < rounds; r += kWorkers)); do
    id=$((kFirstId + r))
    report_pid=
    if [ $((RANDOM % kReportEvery)) = 0 ]; then
      report_how=keep
      [ $((RANDOM % kReportKillEvery)) = 0 ] && report_how=kill
      (run "$report_how" /REPORT; echo "$code" >>"$dir/runs/report.$w") &
      report_pid=$!
    fi
    how=keep
    [ $((RANDOM % kFilterKillEvery)) = 0 ] && how=kill
    run "$how" m.mes B QQ9ZZZ "$id"
    case $code in
      3) echo "$id" >>"$dir/runs/held.$w" ;;
      137) echo "$id" >>"$dir/runs/killed.$w" ;;
      *) echo "filter run $id ended with $code" >>"$dir/runs/errors.$w" ;;
    esac
    [ -z "$report_pid" ] || wait "$report_pid"
  done
}

"$stand_in" "$dir/work" mail.in mail.lck "$dir/reads" "$dir/stop" "$dir/fbb.busy" &
stand_in_pid=$!
start=$SECONDS
pids=()
for ((w = 0; w < kWorkers; w++)); do
  worker "$w" &
  pids+=($!)
done
wait "${pids[@]}"
# What is left in the log goes in one more report.
(cd "$dir/work" && "$bin" /REPORT >/dev/null 2>>"$dir/runs/stderr.last")
code=$?
[ "$code" = 0 ] || fail "the last report run ended with $code"
touch "$dir/stop"
for ((i = 0; i < 500; i++)); do
  kill -0 "$stand_in_pid" 2>/dev/null || break
  sleep 0.02
done
if kill -0 "$stand_in_pid" 2>/dev/null; then
  fail "the importer never got the last import file (lock left: $(ls "$dir/work"))"
  kill "$stand_in_pid"
fi
wait "$stand_in_pid" 2>/dev/null
took=$((SECONDS - start))

cat "$dir"/runs/held.* 2>/dev/null | sort >"$dir/held"
cat "$dir"/runs/killed.* 2>/dev/null | sort >"$dir/killed"
# Report runs end with 0, or 137 when killed; 032 only if the run lock was
# held for 30 s, which would be a fault too.
bad_reports=$(cat "$dir"/runs/report.* 2>/dev/null | grep -cv -e '^0$' -e '^137$')
[ "$bad_reports" = 0 ] || fail "$bad_reports report runs ended with another code"
[ -z "$(cat "$dir"/runs/errors.* 2>/dev/null)" ] || fail "$(cat "$dir"/runs/errors.* | head -n 5)"

# Splits each read into whole messages: "notice ID" for a hold notice with
# the recipient of its row, "report ID..." for a report with those of its
# rows, "broken ..." for anything that is not a whole message.
parse_import() {
  tr -d '\r' | awk -v read="$1" -v notice='^HOLD: ' -f "$here/import_messages.awk"
}

: >"$dir/parsed"
for f in "$dir"/reads/*; do
  [ -e "$f" ] || continue
  parse_import "${f##*/}" <"$f" >>"$dir/parsed"
done
reads=$(find "$dir/reads" -type f | wc -l)
torn=$(grep -c '^broken' "$dir/parsed")
[ "$torn" = 0 ] || fail "$torn torn messages, first: $(grep -m 3 '^broken' "$dir/parsed" | tr '\n' ';')"
grep '^notice ' "$dir/parsed" | cut -d' ' -f2 | sort >"$dir/notices"
grep '^report' "$dir/parsed" | tr ' ' '\n' | grep -E '^[0-9]+$' | sort -u >"$dir/reported"

# Every record of a held run is reported at least once.
lost=$(comm -23 "$dir/held" "$dir/reported")
[ -z "$lost" ] ||
  fail "$(wc -w <<<"$lost") records never reported: $(head -n 10 <<<"$lost" | tr '\n' ' ')"
# Every notice of a held run is imported exactly once, a killed run's at
# most once.
missing=$(comm -23 "$dir/held" <(sort -u "$dir/notices"))
[ -z "$missing" ] ||
  fail "$(wc -w <<<"$missing") notices never imported: $(head -n 10 <<<"$missing" | tr '\n' ' ')"
twice=$(uniq -d "$dir/notices")
[ -z "$twice" ] || fail "notices imported twice: $(head -n 10 <<<"$twice" | tr '\n' ' ')"
strangers=$(sort -u "$dir/notices" "$dir/reported" | comm -23 - <(sort -u "$dir/held" "$dir/killed"))
[ -z "$strangers" ] || fail "rows of no run: $(head -n 10 <<<"$strangers" | tr '\n' ' ')"
left=$(tr -d '\r' <"$dir/fbb/HELDLOG.REP" | wc -l)
[ "$left" = 1 ] || fail "the log holds $((left - 1)) lines after its start line"
[ ! -e "$dir/work/mail.lck" ] || fail "the import lock was left behind"

echo "import_kills: $rounds rounds in $took s: $(wc -l <"$dir/held") held runs and" \
  "$(wc -l <"$dir/killed") killed, $(cat "$dir"/runs/report.* 2>/dev/null | grep -c '^0$')" \
  "report runs finished and $(cat "$dir"/runs/report.* 2>/dev/null | grep -c '^137$') killed;" \
  "$reads reads, $(wc -l <"$dir/notices") notices, $(grep -c '^report' "$dir/parsed") reports"
if [ "$failures" = 0 ]; then rm -rf "$dir"; else echo "kept $dir"; fi
[ "$failures" = 0 ]
