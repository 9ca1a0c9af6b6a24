#!/usr/bin/env bash
# Injected faults, end to end: for every file a run reads or writes, the
# operation on it is made to fail, and the run must end with the right
# "Runtime error NNN at SSSS:OOOO." line (the exact check site), the right
# diagnostic line on the standard error and the right exit code (NNN, or 3
# once the message is held: the hold stands), with what the earlier steps
# wrote intact.
#
#   run_faults.sh MSGSIEVE FAULT_LIBRARY [CASE...]
#
# MSGSIEVE must be linked dynamically, so that FAULT_LIBRARY (fault_inject.c)
# reaches it through LD_PRELOAD. Without CASE names every case runs but the
# slow and the known-fault ones. KEEP=1 keeps the scratch directory.
#
# Each case starts from the same scratch state: an FBB directory (fbb/) with
# the owner's configuration, an R:-line log, a summary file and a held-mail
# log of one record, and a working directory (work/) with FBB's import file
# mail.in and a message that is held. A clean copy of that state runs the
# usual command without the fault and without the case's setup. Afterwards
# every file listed under "as the clean run" must equal the clean run's (its
# date lines aside), every file listed under "unchecked" is not compared,
# and every other file must be as it was before the run (or still missing).
# The console (a filter run's standard error, the report run's standard
# output) must be the error line alone, or the clean run's console output
# followed by it when "console" is listed under "as the clean run"; a filter
# run's standard output must stay empty. The clean run's last line there,
# "msgsieve: held ...", comes only after its notices, so a run that fails
# before must not have it. The diagnostic line "msgsieve: cannot WHAT
# (run-time error NNN)" follows the error line on a filter run's console and
# ends the report run's standard error; without an error there is none.
set -uo pipefail

[ $# -ge 2 ] || { echo "usage: run_faults.sh MSGSIEVE FAULT_LIBRARY [CASE...]" >&2; exit 2; }
bin=$(realpath "$1")
lib=$(realpath "$2")
shift 2
scratch=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
# An ASan build of MSGSIEVE accepts a library loaded before its runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

# The table. Columns, split at "|":
#   name  run  setup  fault  code site [exit]  as the clean run  unchecked  what
# run: filter (the held message) or report (/REPORT). setup: shell code run
# in the case directory before the run with the fault; it may set args (the
# command line), out=/dev/full (the console) and fsize (the file-size limit
# of the run, in KiB). fault: FAULT_CALL FAULT_PATH FAULT_ERRNO [FAULT_SKIP
# [FAULT_COUNT]], where a skip of "last" lets every matching call of the clean
# run through but the last, and NAME=VALUE words set FAULT_NAME (short=N:
# FAULT_SHORT); "-" for none. exit: the exit code when it is not the error
# number. unchecked: files not compared; empty:FILE for one that must be
# there and empty. what: the diagnostic line's middle, with @FBB@ for the FBB
# directory of the run. A name starting with "slow:" runs
# only when named, one starting with "known:" shows a known fault of the
# product and also runs only when named.
cases=(
  # Configuration.
  "config_open        |filter| |open */MSGSIEVE.CFG EMFILE         |004 0002:0101| ||open @FBB@/MSGSIEVE.CFG: Too many open files"
  "config_read        |filter| |read */MSGSIEVE.CFG EIO            |005 0002:0102| ||read @FBB@/MSGSIEVE.CFG: Input/output error"
  "config_close       |filter| |close */MSGSIEVE.CFG ENOSPC        |101 0002:0103| ||close @FBB@/MSGSIEVE.CFG: No space left on device"
  # Message file.
  # FBB would take 2 for archive and 3 for hold: before a hold verdict these
  # numbers end the run with 0 (accept).
  "message_missing    |filter|rm work/m_012345.mes|-             |002 0003:0101 0| ||open m_012345.mes: No such file or directory"
  "message_dir_missing|filter|args=(gone/m_012345.mes B QQ9ZZZ ALL)|- |003 0003:0101 0| ||open gone/m_012345.mes: No such file or directory"
  "message_directory  |filter|rm work/m_012345.mes; mkdir work/m_012345.mes|- |005 0003:0101| ||open m_012345.mes: Is a directory"
  # A message file that is no regular file would hold the run forever.
  "message_fifo       |filter|rm work/m_012345.mes; mkfifo work/m_012345.mes|- |005 0003:0101| ||open m_012345.mes: not a regular file"
  "message_device     |filter|args=(/dev/zero B QQ9ZZZ ALL)|-     |005 0003:0101| ||open /dev/zero: not a regular file"
  "message_read       |filter| |read */m_012345.mes EIO             |005 0003:0202| ||read m_012345.mes: Input/output error"
  # The message is opened once: its size comes from that open, and a second
  # look rewinds it where it stands. A rewind reads the file again only when
  # the read buffer no longer holds its start (a header of R: lines longer
  # than the buffer).
  "message_rewind     |filter|long_header|lseek */m_012345.mes EIO |005 0003:0301| ||read m_012345.mes: Input/output error"
  "message_close      |filter| |close */m_012345.mes EIO 0 1        |005 0003:0503|fbb/RLINES.TXT||close m_012345.mes: Input/output error"
  # R:-line log (the first file a run on the owner's BBS writes).
  "rlines_directory   |filter|rm fbb/RLINES.TXT; mkdir fbb/RLINES.TXT|- |005 0003:0311| ||create @FBB@/RLINES.TXT: Is a directory"
  "rlines_cut         |filter|printf '\\032' >>fbb/RLINES.TXT|ftruncate */RLINES.TXT EIO|005 0003:0311| ||append to @FBB@/RLINES.TXT: Input/output error"
  "rlines_write       |filter| |write */RLINES.TXT ENOSPC          |101 0003:0313| ||append to @FBB@/RLINES.TXT: No space left on device"
  # Console summary: it comes after the record and the notices, and a console
  # that fails costs neither and never ends the run; the rest of the console
  # text is dropped.
  "console_write      |filter| |write */console.txt ENXIO 0 1         |000 - 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP work/mail.in||"
  "console_full       |filter|out=/dev/full|-                      |000 - 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP work/mail.in||"
  # Summary file.
  "summary_directory  |filter|rm fbb/MSGSIEVE.RPT; mkdir fbb/MSGSIEVE.RPT|- |005 0004:0111 3|fbb/RLINES.TXT||create @FBB@/MSGSIEVE.RPT: Is a directory"
  "summary_write      |filter| |write */MSGSIEVE.RPT ENOSPC        |101 0004:0113 3|fbb/RLINES.TXT||append to @FBB@/MSGSIEVE.RPT: No space left on device"
  # Held-mail log, filter run. A record goes to the log whole or not at all:
  # a write that stores part of it (a disk that fills up), or one that the
  # file-size limit stops halfway (a log of 2030 bytes, a limit of 2 KiB), is
  # cut back.
  "log_directory      |filter|rm fbb/HELDLOG.REP; mkdir fbb/HELDLOG.REP|- |005 0004:0201 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT||create @FBB@/HELDLOG.REP: Is a directory"
  "log_write          |filter| |write */HELDLOG.REP EDQUOT          |101 0004:0202 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT||append to @FBB@/HELDLOG.REP: Disk quota exceeded"
  "log_torn           |filter| |write */HELDLOG.REP ENOSPC short=30 |101 0004:0202 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT||append to @FBB@/HELDLOG.REP: No space left on device"
  "log_size_limit     |filter|pad_log 2030; fsize=2|-              |027 0004:0202 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT||append to @FBB@/HELDLOG.REP: File too large"
  # Import file, hold notices; the copy of the message read for them.
  "import_full        |filter|config /dev/full|-                   |101 0004:0302 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||write to /dev/full: No space left on device"
  "import_missing_dir |filter|config gone/mail.in|-                |003 0004:0301 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||create gone/mail.in: No such file or directory"
  "import_directory   |filter|config /tmp|-                        |005 0004:0301 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||create /tmp: Is a directory"
  "import_write       |filter| |write */mail.in ENOSPC              |101 0004:0302 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||append to mail.in: No space left on device"
  "import_torn        |filter| |write */mail.in ENOSPC short=100    |101 0004:0302 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||append to mail.in: No space left on device"
  # An import file that is a FIFO without a reader would hold the run (and
  # the run lock); a character device is written as before.
  "import_fifo        |filter|config fifo.in; mkfifo work/fifo.in|- |006 0004:0301 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||create fifo.in: No such device or address"
  "import_dev_null    |filter|config /dev/null|-                   |000 - 3|console fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||"
  "copy_open          |filter| |open-read *m_012345.mes ENFILE last|004 0004:0311 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||open m_012345.mes: Too many open files in system"
  "copy_read          |filter| |read */m_012345.mes EIO last        |005 0004:0312 3|fbb/RLINES.TXT fbb/MSGSIEVE.RPT fbb/HELDLOG.REP||read m_012345.mes: Input/output error"
  # Held-mail log, report run: reading it, then its erase and re-creation.
  "report_log_directory|report|rm fbb/HELDLOG.REP; mkdir fbb/HELDLOG.REP|- |005 0004:0422| ||create @FBB@/HELDLOG.REP: Is a directory"
  "report_log_open    |report| |open-read */HELDLOG.REP EMFILE      |004 0004:0401| ||open @FBB@/HELDLOG.REP: Too many open files"
  "report_log_read    |report| |read */HELDLOG.REP EIO              |005 0004:0402| ||read @FBB@/HELDLOG.REP: Input/output error"
  # The log is read once, as the rows are written: a read that fails at its
  # end leaves the import file as it was (a report message goes whole or not
  # at all), and the log stays, so its records are reported next time.
  "report_log_read_end|report| |read */HELDLOG.REP EIO last         |005 0004:0402| ||read @FBB@/HELDLOG.REP: Input/output error"
  "report_log_erase   |report| |unlink */HELDLOG.REP EBUSY          |016 0004:0421|work/mail.in||erase @FBB@/HELDLOG.REP: Device or resource busy"
  "report_log_create  |report| |open-creat */HELDLOG.REP ENOSPC     |101 0004:0422|work/mail.in|fbb/HELDLOG.REP|create @FBB@/HELDLOG.REP: No space left on device"
  "report_log_restart |report| |write */HELDLOG.REP ENOSPC          |101 0004:0423|work/mail.in|empty:fbb/HELDLOG.REP|write to @FBB@/HELDLOG.REP: No space left on device"
  # The new start line goes whole or not at all: the log is left empty (and
  # the next run takes it for missing), never with part of the line.
  "report_log_restart_torn|report| |write */HELDLOG.REP ENOSPC short=9|101 0004:0423|work/mail.in|empty:fbb/HELDLOG.REP|write to @FBB@/HELDLOG.REP: No space left on device"
  # Import file, report run (and FBB's import lock beside it). A report
  # message goes to the import file whole or not at all.
  "report_import_full |report|config /dev/full|-                   |101 0004:0412| ||write to /dev/full: No space left on device"
  "report_import_missing_dir|report|config gone/mail.in|-          |003 0004:0411| ||create gone/mail.in: No such file or directory"
  "report_import_cut  |report|printf '\\032' >>work/mail.in|ftruncate */mail.in EIO|005 0004:0411| ||append to mail.in: Input/output error"
  "report_import_write|report| |write */mail.in ENOSPC              |101 0004:0412| ||append to mail.in: No space left on device"
  "report_import_torn |report| |write */mail.in ENOSPC short=200    |101 0004:0412| ||append to mail.in: No space left on device"
  "report_import_fifo |report|config fifo.in; mkfifo work/fifo.in|- |006 0004:0411| ||create fifo.in: No such device or address"
  "report_import_close|report| |close */mail.in EIO                 |005 0004:0413|work/mail.in||close mail.in: Input/output error"
  "report_lock_stale  |report|touch work/mail.lck; touch -d '-10 minutes' work/mail.lck|- |000 -|work/mail.in fbb/HELDLOG.REP work/mail.lck||"
  "slow:report_lock_busy|report|touch work/mail.lck|-               |032 0004:0414| ||lock mail.lck: held by another program for 30 s"
  # A report run that ends with a run-time error after it took FBB's import
  # lock removes the lock: left behind, it would stop FBB's import and make
  # the next report run give up with 032 until it is 300 s old.
  "report_lock_left|report| |write */mail.in ENOSPC           |101 0004:0412| ||append to mail.in: No space left on device"
)

crlf() { sed 's/$/\r/'; }

# The configuration: the owner's BBS, import file $1, one recipient that
# gets notices and reports.
config() {
  printf '%s\n' QQ0AAA "$1" OFF QQ0AAA HELDMAIL REPORT | crlf >fbb/MSGSIEVE.CFG
}

# Pads the held-mail log to $1 bytes with one more record, whose sender
# line takes up what is missing.
pad_log() {
  local size fixed
  size=$(wc -c <fbb/HELDLOG.REP)
  fixed=$(printf '%s\r\n' 12343 B ' ' 100 ALL '' '' '' '' Garbage | wc -c)
  printf '%s\r\n' 12343 B ' ' 100 ALL '' "$(head -c $(($1 - size - fixed)) /dev/zero | tr '\0' Q)" \
    '' '' Garbage >>fbb/HELDLOG.REP
}

# A message of 1,500 R: lines (70 KiB), longer than a read buffer.
long_header() {
  local i
  for i in $(seq 1500); do printf 'R:260102/1200Z @:QQ0AAA.#QQ.EU $:4711_QQ9ZZZ\r\n'; done \
    >work/m_012345.mes
}

# The scratch state of every case, in the current directory.
initial_state() {
  mkdir -p fbb work
  config mail.in
  printf '%s\n' 'R:260101/0000Z @:QQ0AAA.#QQ.EU $:OLD_QQ1ABC' '' | crlf >fbb/RLINES.TXT
  printf '%s\n' 'an earlier summary' | crlf >fbb/MSGSIEVE.RPT
  printf '%s\n' '0000-00-00, 00.00.00' 12344 B ' ' 1200 ALL '' QQ1ABC OLD_QQ1ABC OLD_QQ1ABC Garbage \
    | crlf >fbb/HELDLOG.REP
  printf '%s\n' 'SP QQ0AAA < QQ0AAA' 'an earlier notice' '' 'text' '/EX' | crlf >work/mail.in
  {
    printf '%s\n' 'R:260102/1200Z @:QQ0AAA.#QQ.EU $:4711_QQ9ZZZ' \
      'R:260102/1159Z @:QQ9ZZZ.#QQ.EU $:4711_QQ9ZZZ' '' 'From: QQ9ZZZ' 'To:   ALL' '' | crlf
    printf 'A truncated binary file:\r\n\001\002\003\004\005\006\007\010\016\017\020\021\r\n'
  } >work/m_012345.mes
}

# Runs the case's command in directory $1 with the environment in the rest
# of the arguments; leaves console.txt, the other standard handle's output in
# other.txt and the exit code in code.txt there. A run that does not end
# within 60 s is stopped (124).
run_in() {
  local dir=$1
  shift
  (
    cd "$dir/work" || exit 99
    [ -n "${fsize:-}" ] && ulimit -f "$fsize"
    if [ "${args[0]}" = /REPORT ]; then
      timeout 60 env MSGSIEVE_FBB_DIR="$dir/fbb" "$@" "$bin" "${args[@]}" \
        >"${out:-$dir/console.txt}" 2>"$dir/other.txt"
    else
      timeout 60 env MSGSIEVE_FBB_DIR="$dir/fbb" "$@" "$bin" "${args[@]}" \
        2>"${out:-$dir/console.txt}" >"$dir/other.txt"
    fi
    echo $? >"$dir/code.txt"
  )
}

# Date lines differ between two report runs; compare without them.
normalise() {
  sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}, [0-9]{2}\.[0-9]{2}\.[0-9]{2}/<date>/g' "$1"
}

# Lists the files below fbb/ and work/ of directory $1.
list_files() { (cd "$1" && find fbb work -type f | sort); }

failures=0
fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

# Makes the scratch state in directory $1, with the case's setup unless $2
# is "plain"; the setup may also set args and out.
prepare() {
  mkdir -p "$1" && pushd "$1" >/dev/null && initial_state && { [ "${2:-}" = plain ] || eval "$setup"; }
  local status=$?
  popd >/dev/null
  return $status
}

run_case() {
  local name=$1 run=$2 setup=$3 fault=$4 expect=$5 like_clean=$6 unchecked=$7 what=$8
  local dir=$scratch/$name d
  out=
  fsize=
  args=(m_012345.mes B QQ9ZZZ ALL)
  [ "$run" = report ] && args=(/REPORT)
  local clean_args=("${args[@]}")
  prepare "$dir/clean" plain || { fail "setup failed"; return; }
  for d in before fault; do
    prepare "$dir/$d" || { fail "setup failed"; return; }
  done
  local fault_out=$out fault_args=("${args[@]}") fault_fsize=$fsize
  out=
  fsize=

  local env=() call path errno skip= count= rest word
  if [ "$fault" != - ]; then
    read -r call path errno rest <<<"$fault"
    env=(LD_PRELOAD="$lib" FAULT_CALL="$call" FAULT_PATH="$path" FAULT_ERRNO="$errno")
    for word in $rest; do
      if [[ $word == *=* ]]; then
        local key=${word%%=*}
        env+=("FAULT_${key^^}=${word#*=}")
      elif [ -z "$skip" ]; then
        skip=$word
      else
        count=$word
      fi
    done
    if [ "${skip:-}" = last ]; then  # count the calls of a clean run
      prepare "$dir/probe" || { fail "setup failed"; return; }
      run_in "$dir/probe" "${env[@]}" FAULT_SKIP=1000000 FAULT_TRACE="$dir/trace.txt"
      skip=$(($(wc -l <"$dir/trace.txt") - 1))
    fi
    [ -n "${skip:-}" ] && env+=(FAULT_SKIP="$skip")
    [ -n "${count:-}" ] && env+=(FAULT_COUNT="$count")
  fi

  args=("${clean_args[@]}")
  [ -n "$like_clean" ] && run_in "$dir/clean"
  args=("${fault_args[@]}")
  out=$fault_out
  fsize=$fault_fsize
  run_in "$dir/fault" "${env[@]}"
  fsize=

  local code site exit got_code
  read -r code site exit <<<"$expect"
  exit=${exit:-$((10#$code))}
  got_code=$(cat "$dir/fault/code.txt")
  [ "$got_code" = "$exit" ] || fail "exit code $got_code, want $exit"
  local diagnostic=
  [ "$code" != 000 ] &&
    diagnostic="msgsieve: cannot ${what//@FBB@/$dir/fault/fbb} (run-time error $code)"
  if [ "$fault_out" != /dev/full ]; then
    local want_out=$dir/want_console.txt
    : >"$want_out"
    if [[ " $like_clean " == *" console "* ]] && [ "$code" = 000 ]; then
      cat "$dir/clean/console.txt" >"$want_out"
    elif [[ " $like_clean " == *" console "* ]]; then
      grep -v '^msgsieve: held ' "$dir/clean/console.txt" >"$want_out"
    fi
    [ "$code" != 000 ] && printf 'Runtime error %s at %s.\r\n' "$code" "$site" >>"$want_out"
    [ "$run" = filter ] && [ -n "$diagnostic" ] && printf '%s\n' "$diagnostic" >>"$want_out"
    # The state's import path is relative (mail.in, taken from work/): every
    # filter run that reads its configuration warns of that first. The
    # warning is no part of the comparison.
    local got_out=$dir/got_console.txt
    grep -av '^msgsieve: configuration .*: import path ".*" is relative (msgsieve --check tells more)$' \
      "$dir/fault/console.txt" >"$got_out"
    sed -i '/^msgsieve: configuration .*: import path ".*" is relative (msgsieve --check tells more)$/d' \
      "$want_out"
    cmp -s "$want_out" "$got_out" ||
      fail "console: $(od -c "$got_out" | head -n 3 | tr -s ' \n' ' ')"
  fi
  if [ "$run" = filter ] && [ -s "$dir/fault/other.txt" ]; then
    fail "standard output of a filter run: $(head -c 200 "$dir/fault/other.txt")"
  fi
  if [ "$run" = report ] && [ "$(cat "$dir/fault/other.txt")" != "$diagnostic" ]; then
    fail "standard error: $(head -c 300 "$dir/fault/other.txt")"
  fi

  local f want
  for f in $( (list_files "$dir/before"; list_files "$dir/fault"; list_files "$dir/clean") | sort -u); do
    [[ " $unchecked " == *" $f "* ]] && continue
    if [[ " $unchecked " == *" empty:$f "* ]]; then
      [ -f "$dir/fault/$f" ] && [ ! -s "$dir/fault/$f" ] || fail "$f is not there empty"
      continue
    fi
    want=$dir/before/$f
    [[ " $like_clean " == *" $f "* ]] && want=$dir/clean/$f
    if [ -f "$want" ]; then
      if [ -f "$dir/fault/$f" ]; then
        cmp -s <(normalise "$want") <(normalise "$dir/fault/$f") ||
          fail "$f differs from ${want#"$dir"/}"
      else
        fail "$f is missing"
      fi
    elif [ ! -e "$want" ] && [ -e "$dir/fault/$f" ]; then
      fail "$f should not exist"
    fi
  done
}

selected=("$@")
ran=0
for row in "${cases[@]}"; do
  IFS='|' read -r name run setup fault expect like_clean unchecked what <<<"$row"
  name=${name// /} run=${run// /}
  fault=$(sed -E 's/^ +| +$//g' <<<"$fault")
  if [ ${#selected[@]} -gt 0 ]; then
    [[ " ${selected[*]} " == *" ${name#*:} "* ]] || continue
  elif [[ $name == slow:* || $name == known:* ]]; then
    [[ $name == known:* ]] && echo "SKIP $name (known fault)"
    continue
  fi
  name=${name#*:}
  before=$failures
  run_case "$name" "$run" "$setup" "$fault" "$expect" "$like_clean" "$unchecked" "$what"
  [ "$failures" = "$before" ] && echo "ok   $name"
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "no case ran" >&2; exit 2; }
echo "$ran case(s), $failures failure(s)"
[ "$failures" = 0 ]
