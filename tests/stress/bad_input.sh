#!/usr/bin/env bash
# Bad input, end to end: input no sender means well with gives the verdict
# and the files the rules define, without a crash, and the memory a run
# takes stays flat (peak resident size below 4 MiB, for the statically
# linked program).
#
#   bad_input.sh MSGSIEVE [CASE...]
#
# Every case runs on the owner's BBS (QQ0AAA), whose detail block shows the
# counters of the analysis, with hold notices to QQ0AAA (they carry a copy of
# the message) and reports to QQ0AAA.
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: bad_input.sh MSGSIEVE [CASE...]" >&2; exit 2; }
bin=$(realpath "$1")
shift
readonly kMaxRssKiB=4096
export LC_ALL=C
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

crlf() { sed 's/$/\r/'; }

failures=0
fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

# A fresh FBB directory and working directory for the case; $1 is the
# configuration's text (LF line ends, written with CR LF).
setup() {
  dir=$scratch/$name
  mkdir -p "$dir/fbb" "$dir/work"
  crlf <<<"$1" >"$dir/fbb/MSGSIEVE.CFG"
}
readonly kOwnerConfig=$'QQ0AAA\nmail.in\nOFF\nQQ0AAA\nHELDMAIL\nREPORT'

# Runs the program in the case's working directory; stdout goes to
# $dir/stdout, stderr to $dir/stderr, the exit code to $code. Checks the
# peak resident size.
run() {
  (cd "$dir/work" && MSGSIEVE_FBB_DIR=$dir/fbb /usr/bin/time -f %M -o "$dir/rss" \
    "$bin" "$@" >"$dir/stdout" 2>"$dir/stderr")
  code=$?
  local rss
  rss=$(tail -n 1 "$dir/rss")
  [[ $rss =~ ^[0-9]+$ ]] || { fail "no peak resident size: $rss"; return; }
  [ "$rss" -lt "$kMaxRssKiB" ] || fail "peak resident size $rss KiB"
}

expect_code() { [ "$code" = "$1" ] || fail "exit code $code, want $1"; }

# The value of a detail-block line of the console summary (a filter run's
# console is the standard error), e.g. "Total".
detail() { tr -d '\r' <"$dir/stderr" | sed -n "s/^$1\.*: //p"; }

expect_detail() {
  local got
  got=$(detail "$1")
  [ "$got" = "$2" ] || fail "$1: '$got', want '$2'"
}

# Whether file $1 starts (ends) with the bytes of $2.
starts_with() { cmp -s <(head -c "${#2}" "$1") <(printf '%s' "$2"); }
ends_with() { cmp -s <(tail -c "${#2}" "$1") <(printf '%s' "$2"); }

# The byte count of file $1 in the byte ranges of tr set $2.
count_bytes() { tr -cd "$2" <"$1" | wc -c; }

# Checks that the import file holds exactly the hold notice of this run:
# one message to QQ0AAA, ended by its end line.
expect_one_notice() {
  local f=$dir/work/mail.in
  starts_with "$f" $'SP QQ0AAA < QQ0AAA\r\n' || fail "import file does not start with the notice"
  ends_with "$f" $'/EX\r\n' || fail "import file does not end with /EX"
  [ "$(grep -c $'^/EX\r$' "$f")" = 1 ] || fail "import file holds more than one end line"
}

# A message of random bytes (a fixed sequence; the end mark 26 is left out,
# so the whole file is the body): held as garbage, with every character
# class counted exactly.
case_random_bytes() {
  setup "$kOwnerConfig"
  local m=$dir/work/random.mes x=20240101 i j b chunk
  # 64 KiB from a linear congruential generator, repeated to 1 MiB.
  for ((i = 0; i < 256; i++)); do
    chunk=
    for ((j = 0; j < 256; j++)); do
      x=$(((x * 1103515245 + 12345) & 0x7fffffff))
      b=$(((x >> 16) & 255))
      ((b == 26)) && b=27
      printf -v chunk '%s\\x%02x' "$chunk" "$b"
    done
    printf "$chunk"
  done >"$dir/block"
  for i in {1..16}; do cat "$dir/block"; done >"$m"
  [ "$(head -c 2 "$m")" != R: ] || fail "the random bytes start with R: (pick another seed)"

  run random.mes B QQ9ZZZ ALL
  expect_code 3
  local total cr lf box ordinary garbage all pct
  total=$(wc -c <"$m")
  cr=$(count_bytes "$m" '\r')
  lf=$(count_bytes "$m" '\n')
  box=$(count_bytes "$m" '\263-\336')
  ordinary=$(count_bytes "$m" ' -~\256-\262\337')
  garbage=$((total - ordinary - box - cr - lf))
  all=$((total - cr - lf - box))
  pct=$((100 * garbage / all))
  ((100 * garbage == 61 * all)) && pct=60  # the one case the rounding rule cuts lower
  expect_detail Total "$total bytes"
  expect_detail Garbage "$garbage bytes"
  expect_detail Ruttecken "$box bytes"
  expect_detail Return-tecken "$cr bytes"
  expect_detail Radmatning "$lf bytes"
  expect_detail "Percent of Garbage" "$pct %"
  expect_detail Allatecken "$all bytes"
  expect_one_notice
  # The held-mail log: its start line and one record with the file's size.
  [ "$(tr -d '\r' <"$dir/fbb/HELDLOG.REP" | sed -n 5p)" = "$total" ] || fail "log record size"
}

# A line of 1 MiB of "t" without a line end: held for its run of t, and
# copied into the notice cut to 255 characters.
case_long_line() {
  setup "$kOwnerConfig"
  head -c 1048576 /dev/zero | tr '\0' t >"$dir/work/long.mes"
  run long.mes P QQ9ZZZ SYSOP
  expect_code 3
  expect_detail Total "1048576 bytes"
  expect_detail T_Count 1048575
  expect_detail "Err_text #2         " "*** Mail contains a lot of ttttt's !"
  expect_one_notice
  local longest
  longest=$(tr -d '\r' <"$dir/work/mail.in" | awk '{ if (length($0) > n) n = length($0) } END { print n }')
  [ "$longest" = 255 ] || fail "longest notice line $longest characters, want the cut 255"
}

# 100,000 R: lines, the last with another BID: only the first 100 have a
# BID slot, so there is no swap and the message is accepted; every line is
# counted and goes to the R:-line log.
case_many_r_lines() {
  setup "$kOwnerConfig"
  {
    for ((i = 1; i < 100000; i++)); do echo "R:260301/1200Z @:QQ$((i % 10))AAA.#QQ.EU \$:4711_QQ9ZZZ"; done
    echo "R:260301/1100Z @:QQ9ZZZ.#QQ.EU \$:0815_QQ9ZZZ"
    printf '%s\n' '' 'From: QQ9ZZZ' 'To:   ALL' '' 'A bulletin with a long path.'
  } | crlf >"$dir/work/path.mes"
  run path.mes B QQ9ZZZ ALL
  expect_code 0
  expect_detail "Antal R:rader" 100000
  expect_detail R_Bid_Swapp_Nr 0
  local lines
  lines=$(tr -d '\r' <"$dir/fbb/RLINES.TXT" | grep -c '^R:')
  [ "$lines" = 100000 ] || fail "R:-line log holds $lines R: lines"
  [ ! -e "$dir/work/mail.in" ] || fail "an accepted message wrote to the import file"
}

# Only end marks: the body is the one byte 26 counted before the end test,
# a single garbage character. A bulletin is held for it; a private message
# with exactly one garbage character is accepted.
case_only_end_marks() {
  local type want
  for type in B P; do
    name=only_end_marks_$type
    setup "$kOwnerConfig"
    head -c 4096 /dev/zero | tr '\0' '\032' >"$dir/work/z.mes"
    run z.mes "$type" QQ9ZZZ ALL
    want=3
    [ "$type" = P ] && want=0
    expect_code "$want"
    expect_detail Total "1 bytes"
    expect_detail Garbage "1 bytes"
  done
  name=only_end_marks
}

# A configuration of 10,000 lines: 9,000 comment lines, the three values,
# then 332 recipient groups; only the first five groups are read, so a held
# message gets exactly the notices of those five.
case_long_config() {
  local cfg i
  cfg=$(
    for ((i = 1; i <= 9000; i++)); do echo "# comment line $i"; done
    printf '%s\n' QQ0AAA mail.in OFF
    for ((i = 1; i <= 332; i++)); do printf 'QQ%dZZ\nHELDMAIL\nREPORT\n' "$i"; done
    echo '# the end'
  )
  setup "$cfg"
  [ "$(wc -l <"$dir/fbb/MSGSIEVE.CFG")" = 10000 ] || fail "the configuration is not 10,000 lines"
  printf 'R:260301/1200Z @:QQ0AAA.#QQ.EU $:4711_QQ9ZZZ\r\n\r\n\001\002\003\004 garbage\r\n' \
    >"$dir/work/g.mes"
  run g.mes B QQ9ZZZ ALL
  expect_code 3
  local sent
  sent=$(tr -d '\r' <"$dir/work/mail.in" | grep '^SP ' | tr '\n' ',')
  [ "$sent" = "SP QQ1ZZ < QQ0AAA,SP QQ2ZZ < QQ0AAA,SP QQ3ZZ < QQ0AAA,SP QQ4ZZ < QQ0AAA,SP QQ5ZZ < QQ0AAA," ] ||
    fail "notices sent: $sent"
}

# A held-mail log of nothing but CR bytes. 10,001 of them: an empty start
# line and 1,000 empty records, reported as 1,000 blank rows with the total
# 0, and the log restarted. 10,002: the log ends right after the first line
# of a record, so nothing is reported and the log is kept.
case_log_of_crs() {
  name=log_of_crs_whole
  setup "$kOwnerConfig"
  head -c 10001 /dev/zero | tr '\0' '\r' >"$dir/fbb/HELDLOG.REP"
  run /REPORT
  expect_code 0
  local rows
  rows=$(tr -d '\r' <"$dir/work/mail.in" | grep -cxE ' {64}')
  [ "$rows" = 1000 ] || fail "$rows blank rows, want 1000"
  grep -qx $'               0 bytes\r' "$dir/work/mail.in" || fail "no total line of 0 bytes"
  ends_with "$dir/work/mail.in" $'/EX\r\n' || fail "the report has no end line"
  [[ "$(cat "$dir/fbb/HELDLOG.REP")" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2},\ [0-9]{2}\.[0-9]{2}\.[0-9]{2}$'\r'$ ]] ||
    fail "the log is not restarted with a date line"

  name=log_of_crs_cut
  setup "$kOwnerConfig"
  head -c 10002 /dev/zero | tr '\0' '\r' >"$dir/fbb/HELDLOG.REP"
  cp "$dir/fbb/HELDLOG.REP" "$dir/log_before"
  run /REPORT
  expect_code 0
  cmp -s "$dir/log_before" "$dir/fbb/HELDLOG.REP" || fail "the log was changed"
  [ ! -s "$dir/work/mail.in" ] || fail "a report was written"
  grep -q HELDLOG.REP "$dir/stderr" || fail "no warning naming the log"
  name=log_of_crs
}

all_cases=(random_bytes long_line many_r_lines only_end_marks long_config log_of_crs)
selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${all_cases[@]}")
for name in "${selected[@]}"; do
  before=$failures
  "case_$name"
  [ "$failures" = "$before" ] && echo "ok   $name (peak $(tail -n 1 "$dir/rss") KiB)"
done
echo "${#selected[@]} case(s), $failures failure(s)"
[ "$failures" = 0 ]
