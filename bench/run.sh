#!/usr/bin/env bash
# Whole-process benchmark: each figure of the filter's speed and memory as a
# ratio against a yardstick timed in the same run, with its target.
#
#   bench/run.sh [--quick] [--runs N] [--warmup N] [--micro]
#
# Builds the "bench" preset (the executable as it is built by default),
# generates the inputs in a scratch directory (bulletins of 4 KiB, 1 MiB and
# 64 MiB as plain text, with a 7PLUS body and with a garbage body; held-mail
# logs of 1,000, 10,000 and 100,000 records) and prints:
#   1. start-up: a 4 KiB accepted bulletin against a static `true` (glibc's
#      static start-up, built in the bench build: /bin/true is dynamic), against
#      the no-libc floor (bench/no_libc_floor.cc: opens, reads and classifies
#      the file with raw system calls), and the static `true` against the
#      floor;
#   2. the system calls of an accepted and of a held 4 KiB run (strace -f -c,
#      start-up included), both lists and their totals;
#   3. the bodies against `wc -l` of the same file;
#   4. /REPORT at each log size against `wc -l` of the log, and its time per
#      1,000 records (flat when it is linear); /REPORT at 100,000 records
#      against its file work alone (bench/report_floor.cc: the log read, the
#      report's bytes and their journal copy written), and that against
#      `wc -l`;
#   5. the peak resident memory of every row (of forked runs after the timed
#      ones: see bench/proc_timer.cc).
# Two commands of a row run in turns (proc_timer), RUNS timed rounds after
# WARMUP untimed ones; the table gives the medians and their ratio. The 4 KiB
# rows of sections 1 and 3 run twenty times as many rounds. The scratch FBB
# directory of the timed rows names a BBS that is not the owner's and asks
# for no hold notice: an accepted message touches no file, a held one appends
# to the held-mail log.
# The system calls are counted with a board's configuration instead (the
# sysop gets notices and the report), so that the held run also writes its
# hold notice into the import file. A /REPORT row restores its log before
# every run (the run restarts it) and removes the import file.
# --quick: 7 rounds (140 for the 4 KiB rows), no 1 MiB rows.
# --micro: also the micro-benchmarks of the hot paths.
set -euo pipefail

runs=31
warmup=3
micro=0
quick=0
runs_given=
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; runs_given=1; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    --micro) micro=1; shift ;;
    *) echo "usage: bench/run.sh [--quick] [--runs N] [--warmup N] [--micro]" >&2; exit 2 ;;
  esac
done
if [ "$quick" = 1 ] && [ -z "$runs_given" ]; then
  runs=7
  warmup=2
fi
small_runs=$((runs * 20))

top=$(cd "$(dirname "$0")/.." && pwd)

# Google Benchmark is needed to configure the preset, strace to count the
# system calls; the rest comes with the build tools.
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
command -v strace >/dev/null 2>&1 || need+=(strace)
have_pkg libbenchmark-dev || need+=(libbenchmark-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "bench: installing ${need[*]}"
  sudo=
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "bench: need root to install ${need[*]}" >&2; exit 1; }
    sudo=sudo
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || echo "bench: apt-get update failed; trying the install anyway" >&2
  $sudo apt-get install -y -qq "${need[@]}" >/dev/null ||
    { echo "bench: could not install ${need[*]} with apt-get" >&2; exit 1; }
fi

cd "$top"
targets=(msgsieve msgsieve_bench_gen msgsieve_proc_timer msgsieve_static_true msgsieve_no_libc_floor
  msgsieve_report_floor)
[ "$micro" = 1 ] && targets+=(msgsieve_micro_bench)
cmake --preset bench >/dev/null
cmake --build --preset bench --target "${targets[@]}" >/dev/null
build=$top/build/bench
msgsieve=$build/msgsieve
gen=$build/bench/msgsieve_bench_gen
timer=$build/bench/msgsieve_proc_timer
static_true=$build/bench/msgsieve_static_true
floor=$build/bench/msgsieve_no_libc_floor
report_floor=$build/bench/msgsieve_report_floor
wc=$(command -v wc)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/msgsieve-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir fbb msg
export MSGSIEVE_FBB_DIR=$scratch/fbb
printf '%s\r\n' QQ1BBB mail.in OFF QQ0AAA NOHELD REPORT >fbb/MSGSIEVE.CFG

sizes=(4096 1048576 67108864)
[ "$quick" = 1 ] && sizes=(4096 67108864)
declare -A label=([4096]="4 KiB" [1048576]="1 MiB" [67108864]="64 MiB")
for kind in text 7plus garbage; do
  for size in "${sizes[@]}"; do "$gen" message "$kind" "$size" "msg/$kind-$size.mes"; done
done
records=(1000 10000 100000)
for n in "${records[@]}"; do "$gen" heldlog "$n" "heldlog-$n.rep"; done

# The accepted 4 KiB run on this BBS must leave the FBB directory as it is.
"$msgsieve" msg/text-4096.mes B QQ9ZZZ ALL 0 >/dev/null 2>&1 ||
  { echo "bench: 4 KiB bulletin not accepted" >&2; exit 1; }
if [ "$(ls fbb)" != MSGSIEVE.CFG ] || [ -e mail.in ]; then
  echo "bench: the accepted 4 KiB run wrote a file" >&2
  exit 1
fi
[ "$("$floor" msg/text-4096.mes; echo $?)" = 0 ] || { echo "bench: the floor does not accept the 4 KiB bulletin" >&2; exit 1; }

missed=0
header() {
  printf '\n%s\n\n' "$1"
  printf '| %-38s | %-7s | %9s | %9s | %8s | %-15s | %8s | %-14s |\n' \
    figure verdict "A ms" "B ms" "A / B" "ratio target" "RSS KiB" "RSS target"
  printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' ---------------------------------------- --------- \
    ----------- ----------- ---------- ----------------- ---------- ----------------
}

# row NAME RUNS RATIO_TARGET RSS_TARGET_KIB PREPARE -- A... -- B...
# Prints one table row; A's exit code gives the verdict. Sets row_a_ms.
row() {
  local name=$1 n=$2 target=$3 rss_target=$4 prepare=$5
  shift 6
  local a=()
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  local out
  out=$("$timer" -n "$n" -w "$warmup" -o "$scratch/out.txt" ${prepare:+-p "$prepare"} \
    -- "${a[@]}" -- "$@")
  local t_a t_b rss code
  read -r t_a t_b rss row_b_rss code _ <<<"$out"
  local verdict
  case "$code" in 0) verdict=accept ;; 3) verdict=hold ;; *) verdict="exit $code" ;; esac
  [ "${a[1]:-}" = /REPORT ] && [ "$code" = 0 ] && verdict=done
  row_a_ms=$(awk -v a="$t_a" 'BEGIN { printf "%.3f", a * 1000 }')
  local line
  line=$(awk -v name="$name" -v verdict="$verdict" -v a="$t_a" -v b="$t_b" -v rss="$rss" \
    -v target="$target" -v rss_target="$rss_target" '
    BEGIN {
      ratio = a / b
      mark = ""; rmark = ""; bad = 0
      if (target != "") { ok = ratio <= target; bad += !ok; mark = (ok ? "met" : "MISSED") " <= " target "x" }
      if (rss_target != "") { ok = rss <= rss_target; bad += !ok; rmark = (ok ? "met" : "MISSED") " <= " rss_target }
      printf "%d| %-38s | %-7s | %9.3f | %9.3f | %7.3fx | %-15s | %8d | %-14s |\n",
        bad, name, verdict, a * 1000, b * 1000, ratio, mark, rss, rmark
    }')
  missed=$((missed + ${line%%|*}))
  echo "|${line#*|}"
}

accept_args=(msg/text-4096.mes B QQ9ZZZ ALL 0)
printf '\nmsgsieve (%s): A and B in turns, medians of %s rounds after %s warm-up rounds (%s for 4 KiB)\n' \
  "${msgsieve#"$top"/}" "$runs" "$warmup" "$small_runs"

header "1. Start-up: a 4 KiB accepted bulletin"
row "against a static true (glibc)" "$small_runs" 1.15 1023 "" \
  -- "$msgsieve" "${accept_args[@]}" -- "$static_true"
row "against the no-libc floor" "$small_runs" 1.5 1023 "" \
  -- "$msgsieve" "${accept_args[@]}" -- "$floor" msg/text-4096.mes
floor_rss=$row_b_rss
row "static true against the floor" "$small_runs" "" "" "" \
  -- "$static_true" -- "$floor" msg/text-4096.mes

# System calls, counted on a board's configuration: the import file is a
# full path, the sysop gets hold notices and the report.
mkdir board
printf '%s\r\n' QQ1BBB "$scratch/board/mail.in" OFF QQ0SYS HELDMAIL REPORT >board/MSGSIEVE.CFG
count_calls() {
  local name=$1 limit=$2
  shift 2
  MSGSIEVE_FBB_DIR=$scratch/board strace -f -c -U calls,errors,name -S calls -o "$scratch/calls.txt" \
    "$@" >/dev/null 2>&1 </dev/null || true
  local total
  total=$(awk '$NF == "total" { print $1 }' "$scratch/calls.txt")
  local mark=met
  [ "$total" -le "$limit" ] || { mark=MISSED; missed=$((missed + 1)); }
  printf '\n%s: %s system calls (%s <= %s)\n\n' "$name" "$total" "$mark" "$limit"
  sed 's/^/    /' "$scratch/calls.txt"
}
printf '\n2. System calls (strace -f -c, start-up included)\n'
# The held run is the second hold: the held-mail log and the import file
# exist, as they do on a board.
MSGSIEVE_FBB_DIR=$scratch/board "$msgsieve" msg/garbage-4096.mes B QQ9ZZZ ALL 0 >/dev/null 2>&1 || true
count_calls "accepted 4 KiB bulletin" 30 "$msgsieve" "${accept_args[@]}"
count_calls "held 4 KiB bulletin (log and import file exist)" 50 "$msgsieve" msg/garbage-4096.mes B QQ9ZZZ ALL 0

header "3. Bodies against wc -l of the same file"
for kind in text 7plus garbage; do
  for size in "${sizes[@]}"; do
    n=$runs target=
    [ "$size" = 4096 ] && n=$small_runs
    [ "$size" = 67108864 ] && target=1.4
    row "$kind ${label[$size]}" "$n" "$target" 1023 "" \
      -- "$msgsieve" "msg/$kind-$size.mes" B QQ9ZZZ ALL 0 -- "$wc" -l "msg/$kind-$size.mes"
  done
done

header "4. /REPORT against wc -l of the log"
declare -A report_ms
declare -A rlabel=([1000]="1,000" [10000]="10,000" [100000]="100,000")
for n in "${records[@]}"; do
  target= rss_target=
  [ "$n" = 100000 ] && target=2.5 rss_target=1536
  row "/REPORT ${rlabel[$n]} records" "$runs" "$target" "$rss_target" \
    "cp heldlog-$n.rep fbb/HELDLOG.REP && rm -f mail.in mail.lck" \
    -- "$msgsieve" /REPORT -- "$wc" -l "heldlog-$n.rep"
  report_ms[$n]=$row_a_ms
done
# The file work alone: reading the log, and writing a report of the same
# size into the import file with its journal copy in the lock.
cp heldlog-100000.rep fbb/HELDLOG.REP && rm -f mail.in mail.lck
"$msgsieve" /REPORT >/dev/null 2>&1
report_bytes=$(stat -c %s mail.in)
row "/REPORT 100,000 against its file work" "$runs" "" "" \
  "cp heldlog-100000.rep fbb/HELDLOG.REP && rm -f mail.in mail.lck floor.in" \
  -- "$msgsieve" /REPORT -- "$report_floor" heldlog-100000.rep floor.in floor.lck "$report_bytes"
row "its file work against wc -l" "$runs" "" "" "rm -f floor.in" \
  -- "$report_floor" heldlog-100000.rep floor.in floor.lck "$report_bytes" -- "$wc" -l heldlog-100000.rep
printf '\n/REPORT per 1,000 records:'
for n in "${records[@]}"; do
  awk -v n="$n" -v ms="${report_ms[$n]}" 'BEGIN { printf " %.3f ms at %d records;", ms * 1000 / n, n }'
done
echo

echo
echo "Peak RSS targets: every filter run below 1 MiB (<= 1023 KiB), /REPORT at 100,000 records <= 1.5 MiB."
echo "The no-libc floor shows $floor_rss KiB: the pages a forked child copies of the timer, the least a row can show."
if [ "$missed" = 0 ]; then
  echo "All targets met."
else
  echo "Targets missed: $missed."
fi

if [ "$micro" = 1 ]; then
  echo
  "$build/bench/msgsieve_micro_bench"
fi
