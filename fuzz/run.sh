#!/usr/bin/env bash
# Runs one fuzz harness for a given time and prints its figures.
#
#   fuzz/run.sh HARNESS SECONDS [JOBS]
#
# HARNESS is one of filter_run, config, held_report, row, parse_int. With
# JOBS > 1 (default 1) libFuzzer's fork mode runs that many processes at
# once, so the run costs SECONDS * JOBS CPU-seconds. Builds the preset "fuzz"
# first when needed (clang-14 and libclang-rt-14-dev; tools/install-deps.sh
# --fuzz installs them). The corpus grows in build/fuzz/corpus/HARNESS,
# seeded from fuzz/corpus/HARNESS and fuzz/regressions/HARNESS; inputs that
# break a property or crash land in build/fuzz/artifacts/HARNESS/, the log
# in build/fuzz/logs/HARNESS.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: fuzz/run.sh HARNESS SECONDS [JOBS]" >&2
  echo "harnesses: filter_run config held_report row parse_int" >&2
  exit 2
}
[ $# -ge 2 ] || usage
harness=$1 seconds=$2 jobs=${3:-1}
case $harness in filter_run | config | held_report | row | parse_int) ;; *) usage ;; esac

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz/run.sh: clang++-14 is missing; run tools/install-deps.sh --fuzz" >&2
  exit 1
fi
[ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${harness}_fuzzer" >/dev/null

work=$root/build/fuzz
corpus=$work/corpus/$harness
artifacts=$work/artifacts/$harness
log=$work/logs/$harness.log
mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
for seeds in fuzz/corpus/$harness fuzz/regressions/$harness; do
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
done

# The harnesses keep their scratch files in TMPDIR, here a directory of the
# run (in memory when there is /dev/shm), removed at the end: fork mode ends
# its processes without their own clean-up.
shm=/dev/shm
[ -w "$shm" ] || shm=${TMPDIR:-/tmp}
TMPDIR=$(mktemp -d -p "$shm" msgsieve-fuzz-run.XXXXXX)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

args=("-max_total_time=$seconds" -close_fd_mask=3 "-artifact_prefix=$artifacts/"
      "-dict=$root/fuzz/msgsieve.dict")
[ "$jobs" -gt 1 ] && args+=("-fork=$jobs" -ignore_crashes=1)
cpu_start=$(awk '{print $16 + $17}' /proc/$$/stat)
status=0
"$work/fuzz/${harness}_fuzzer" "${args[@]}" "$corpus" >"$log" 2>&1 || status=$?

# The last status line: "#N ... cov: C ft: F ... exec/s: E" (fork mode
# writes "#N: cov: C ft: F corp: K exec/s E ...").
last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
execs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$last")
cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
found=$(find "$artifacts" -type f | wc -l)
ticks=$(getconf CLK_TCK)
cpu=$(awk -v a="$cpu_start" -v t="$ticks" '{printf "%.1f", ($16 + $17 - a) / t / 60}' /proc/$$/stat)
echo "$harness: ${execs:-0} execs in ${seconds} s x ${jobs} job(s) ($((${execs:-0} / (seconds * jobs))) exec/s per job)," \
  "cov ${cov:-?}, ft ${ft:-?}, ${cpu} CPU-minutes, ${found} artifact(s) in ${artifacts#"$root"/}"
exit "$status"
