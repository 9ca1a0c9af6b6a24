#!/usr/bin/env bash
# Whole-process benchmark: msgsieve against `wc -l` on the same file.
#
#   bench/run.sh [--runs N] [--warmup N] [--micro]
#
# Builds the "bench" preset, generates the inputs in a scratch directory
# (bulletins of 4 KiB, 1 MiB and 64 MiB as plain text, with a 7PLUS body and
# with a garbage body, and a held-mail log of 10,000 records), then times each
# input: msgsieve and `wc -l` run in turns, N timed rounds after the warm-up
# rounds, and the table gives the medians, their ratio and msgsieve's peak
# resident memory. The scratch FBB directory's configuration names a BBS
# that is not the owner's and asks for no hold notice, so an accepted message
# touches no file and a held one only appends to the held-mail log. The
# "/REPORT" row restores the 10,000-record log before every run (the run
# restarts it) and compares with `wc -l` of a copy of that log.
# --micro also runs the micro-benchmarks of the hot paths.
set -euo pipefail

runs=31
warmup=5
micro=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --micro) micro=1; shift ;;
    *) echo "usage: bench/run.sh [--runs N] [--warmup N] [--micro]" >&2; exit 2 ;;
  esac
done

top=$(cd "$(dirname "$0")/.." && pwd)

# Google Benchmark is needed to configure the preset; the rest comes with
# the build tools.
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed' ||
  need+=(libbenchmark-dev)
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
targets=(msgsieve msgsieve_bench_gen msgsieve_proc_timer)
[ "$micro" = 1 ] && targets+=(msgsieve_micro_bench)
cmake --preset bench >/dev/null
cmake --build --preset bench --target "${targets[@]}" >/dev/null
build=$top/build/bench
msgsieve=$build/msgsieve
gen=$build/bench/msgsieve_bench_gen
timer=$build/bench/msgsieve_proc_timer
wc=$(command -v wc)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/msgsieve-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir fbb msg
export MSGSIEVE_FBB_DIR=$scratch/fbb
printf '%s\r\n' QQ1BBB mail.in OFF QQ0AAA NOHELD REPORT >fbb/MSGSIEVE.CFG

sizes=(4096 1048576 67108864)
declare -A label=([4096]="4 KiB" [1048576]="1 MiB" [67108864]="64 MiB")
for kind in text 7plus garbage; do
  for size in "${sizes[@]}"; do "$gen" message "$kind" "$size" "msg/$kind-$size.mes"; done
done
"$gen" heldlog 10000 heldlog.rep

# The accepted 4 KiB run on this BBS must leave the FBB directory as it is.
"$msgsieve" msg/text-4096.mes B QQ9ZZZ ALL 0 >/dev/null || { echo "bench: 4 KiB bulletin not accepted" >&2; exit 1; }
if [ "$(ls fbb)" != MSGSIEVE.CFG ] || [ -e mail.in ]; then
  echo "bench: the accepted 4 KiB run wrote a file" >&2
  exit 1
fi

printf '\nmsgsieve against wc -l: median of %s runs after %s warm-up runs, alternating\n\n' "$runs" "$warmup"
printf '| %-22s | %-7s | %11s | %10s | %7s | %14s | %-14s |\n' \
  input verdict "msgsieve ms" "wc -l ms" ratio "peak RSS KiB" target
printf '|%s|%s|%s|%s|%s|%s|%s|\n' ------------------------ --------- ------------- \
  ------------ --------- ---------------- ----------------

# row NAME TARGET_RATIO PREPARE -- MSGSIEVE_ARGS... -- WC_FILE
row() {
  local name=$1 target=$2 prepare=$3
  shift 4
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  local file=$2
  local out
  out=$("$timer" -n "$runs" -w "$warmup" -o "$scratch/out.txt" ${prepare:+-p "$prepare"} \
    -- "$msgsieve" "${args[@]}" -- "$wc" -l "$file")
  read -r t_ms t_wc rss _ code _ <<<"$out"
  local verdict
  case "$code" in 0) verdict=accept ;; 3) verdict=hold ;; *) verdict="exit $code" ;; esac
  [ "${args[0]}" = /REPORT ] && [ "$code" = 0 ] && verdict=done
  awk -v name="$name" -v verdict="$verdict" -v a="$t_ms" -v b="$t_wc" -v rss="$rss" -v target="$target" '
    BEGIN {
      ratio = a / b
      mark = ""
      if (target != "") mark = (ratio <= target ? "met" : "MISSED") " <= " target "x"
      if (rss >= 4096) mark = mark " RSS MISSED"
      printf "| %-22s | %-7s | %11.3f | %10.3f | %6.2fx | %14d | %-14s |\n", name, verdict, a * 1000, b * 1000, ratio, rss, mark
    }'
}

for kind in text 7plus garbage; do
  for size in "${sizes[@]}"; do
    target=
    [ "$kind" = text ] && [ "$size" = 4096 ] && target=1.0
    [ "$size" = 67108864 ] && target=1.4
    row "$kind ${label[$size]}" "$target" "" -- "msg/$kind-$size.mes" B QQ9ZZZ ALL 0 -- "msg/$kind-$size.mes"
  done
done
row "/REPORT 10,000 records" 3 "cp heldlog.rep fbb/HELDLOG.REP && rm -f mail.in mail.lck" \
  -- /REPORT -- heldlog.rep
echo
echo "Peak RSS target: below 4096 KiB for every input."

if [ "$micro" = 1 ]; then
  echo
  "$build/bench/msgsieve_micro_bench"
fi
