#!/usr/bin/env bash
# Writes the end-to-end cases: tests/e2e/cases/<name>/ for the registered
# ones and tests/e2e/pending/<name>/ for those that wait for a fix in
# msgsieve. Every input and every expectation is written here, with its exact
# bytes (lines end in CR LF), so that the cases can be reviewed in one place
# and nobody edits CR LF files by hand. The case format is in README.md.
#
#   make_cases.sh           rewrites cases/ and pending/
#   make_cases.sh --check   fails when cases/ or pending/ differ from what
#                           this script writes
#
# Writing conventions below: crlf ends each argument with CR LF; lines does
# the same for each line of its standard input and drops one final "|", which
# marks trailing blanks so that they can be seen.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
out=$here
check=0
if [ "${1:-}" = --check ]; then
  check=1
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
rm -rf "$out/cases" "$out/pending"
mkdir -p "$out/cases"

# Cases whose expectation msgsieve does not meet yet; they go to pending/.
pending=" "

# --- case writing ------------------------------------------------------------

case_dir=
console=stdout
new_case() {  # name
  console=stdout
  local where=cases
  [[ $pending == *" $1 "* ]] && where=pending
  case_dir=$out/$where/$1
  mkdir -p "$case_dir/expect"
}
# A filter run's console is the standard error; the report run keeps the
# standard output.
args() {
  printf '%s\n' "$@" >"$case_dir/args"
  [ "$1" = /REPORT ] || console=stderr
}
expect_exit() { printf '%s\n' "$1" >"$case_dir/expect/exit"; }
put() {  # path in the case directory; the content comes on stdin
  mkdir -p "$(dirname "$case_dir/$1")"
  cat >"$case_dir/$1"
  # An input that names the scratch directories gets its tokens replaced.
  case $1 in
    fbb/* | cwd/*)
      if grep -q '@CWD@\|@FBB@\|@MSG@\|@ROOT@' "$case_dir/$1" &&
        ! grep -qxF "$1" "$case_dir/tokens" 2>/dev/null; then
        printf '%s\n' "$1" >>"$case_dir/tokens"
      fi
      ;;
  esac
}
# Puts the same content, from stdin, into the initial and the expected
# directory: a file the run must leave as it is.
keep() {  # fbb/NAME or cwd/NAME
  put "$1"
  put "expect/$1" <"$case_dir/$1"
}

crlf() {
  local l
  for l; do printf '%s\r\n' "$l"; done
}
lines() {
  local l
  while IFS= read -r l; do printf '%s\r\n' "${l%|}"; done
}
repeat() { printf "$1%.0s" $(seq "$2"); }  # text, count

# --- fixed texts of the program ------------------------------------------------

# @VERSION@ is the project's version, which run_case.sh fills in: a new
# version needs no new expectations.
banner='MSGSIEVE v@VERSION@ - msgsieve, the message filter for Linux FBB'

table_header() {
  lines <<'EOF'
Mailnr TD Size   To     From   BID #1        BID #2        Error:
====== == ====== ====== ====== ============= ============= ===================
EOF
}

# The summary without the detail block: the row, given with its trailing
# blanks.
row_summary() {
  table_header
  crlf "$1" ''
}

# Lines 1 to 7 of a hold notice and the table header of its summary. The
# subject names the held message: "HOLD: " type, sender " > " recipient,
# ": " and the reason tags (and ": " FBB's title when it is known), cut to
# 60 characters.
notice_head() {  # to, BBS call, subject, reason text
  crlf "SP $1 < $2" "$3" '' "$banner" '' '' "$4" ''
  table_header
}

report_message() {  # to, "From" date and time, total line; rows on stdin
  crlf "SP $1 < QQ0AAA" 'HELD Mail Report' '' "$banner" '' 'Report of HELD Mail in QQ0AAA BBS.' '' \
    "From $2" 'To   @NOW@' ''
  table_header
  lines
  crlf "$(repeat = 78)" 'Total size of HELD Mails:' '' "$3" '' '' 'Please send me "bug-reports" !' '' \
    'Any suggestions of improvments / changes are welcome,' \
    'so I can make MSGSIEVE better. 73! de Tamo QQ0AAA' '' /EX
}

# One record of the held-mail log: number, type, 7PLUS mark, size, to,
# (reserved empty line), from, BID #1, BID #2, reasons.
log_record() { crlf "$1" "$2" "$3" "$4" "$5" '' "$6" "$7" "$8" "$9"; }
# A log that a filter run started, with one record.
new_log() {
  crlf '0000-00-00, 00.00.00'
  log_record "$@"
}

config() { crlf '# msgsieve configuration of the test BBS' "$@"; }

# Lines a run writes to the standard error, each ended by LF.
stderr_lines() { printf '%s\n' "$@" >>"$case_dir/expect/stderr"; }
# The same for lines that come before the summary: a filter run's warning
# about its configuration follows right after reading it.
stderr_first() {
  local f=$case_dir/expect/stderr
  { printf '%s\n' "$@"; if [ -f "$f" ]; then cat "$f"; fi; } >"$f.new"
  mv "$f.new" "$f"
}
# The warning of a filter run on a BBS whose configuration gives nobody a
# notice (no HELDMAIL entry, and no board that sends the owner's notice).
no_notice_warning='msgsieve: configuration @FBB@/MSGSIEVE.CFG: no recipient gets hold notices (msgsieve --check tells more)'
held_line() { stderr_lines "msgsieve: held $1"; }  # "<type> <from> -> <to>, <size> bytes, BID <bid>: <reasons>"

# --- messages ------------------------------------------------------------------

# A bulletin with two R: lines carrying the same BID, a "From:" block and text.
msg_clean() {
  crlf 'R:261222/0912Z @:QQ0AAA.#QQ.EU #:4711 [Testcity] $:4711_QQ9ZZZ' \
    'R:261222/0905Z @:QQ9ZZZ.#QQ.EU #:102 [Othertown] $:4711_QQ9ZZZ' \
    '' 'From: QQ9ZZZ@QQ9ZZZ.#QQ.EU' 'To  : ALL@EU' '' 'Hello all,' '' \
    'the club station is on the air on Saturday from 09:00 local time.' '73 de QQ9ZZZ'
}

# 16 garbage bytes (0x01, 0x02, 0x1B, 0x7F to 0xAD, 0xE0 to 0xFF) with the
# ordinary 0xAE, 0xB2 and 0xDF, then the box-drawing 0xB3 to 0xDE.
garbage_lines() {
  printf '\x8e\x99\x9a\xe1\xf7\xfe\x01\x02\x1b\x7f\x80\x90\xa0\xad\xe0\xff\xae\xb2\xdf\r\n'
  printf '\xb3\xc4\xcd\xde\r\n'
}

# A truncated 7PLUS part without its marker line: 16 garbage characters
# among 49, 32 %.
msg_garbage() {
  crlf 'R:261222/1012Z @:QQ0AAA.#QQ.EU #:4720 [Testcity] $:4720_QQ9XXX' \
    'R:261222/1001Z @:QQ9XXX.#QQ.EU #:77 [Farville] $:4720_QQ9XXX' \
    '' 'From: QQ9XXX@QQ9XXX.#QQ.EU' 'To  : ALL@EU' '' '7PLUS file part 2 of 3 follows'
  garbage_lines
}

# The same garbage after a 7PLUS marker line: 16 among 74, 21 %.
msg_7plus() {
  crlf 'R:261222/1112Z @:QQ0ZZZ.#QQ.EU #:4721 [Testcity] $:4721_QQ9XXX' \
    '' 'From: QQ9XXX@QQ9XXX.#QQ.EU' 'To  : ALL@EU' '' \
    ' go_7+. 002 of 003 QQPROG.ZIP 0010240 A5C3 (7PLUS v2.2)'
  garbage_lines
}

# BIDs A, a (the same once upper-cased) and B, and a 7PLUS marker.
msg_swap() {
  crlf 'R:261222/1212Z @:QQ0ZZZ.#QQ.EU #:4712 [Testcity] $:4712_QQ9ZZZ' \
    'R:261222/1205Z @:QQ9YYY.#QQ.EU #:311 [Midtown] $:4712_qq9zzz' \
    'R:261222/1200Z @:QQ9ZZZ.#QQ.EU #:4712 [Hometown] $:4712_QQ9YYY' \
    '' 'From: QQ9ZZZ@QQ9ZZZ.#QQ.EU' 'To  : ALL@EU' '' \
    ' go_7+. 001 of 001 QQLOG.TXT 0000512 1F2E (7PLUS v2.2)' \
    'Log of the last contest, in one part.'
}

# A body that tries to end the notice and to start a forged message in FBB's
# import file. Held for its swapped BID.
msg_inject() {
  crlf 'R:261222/1312Z @:QQ0BBB.#QQ.EU #:4730 [Testcity] $:4730_QQ9ZZZ' \
    'R:261222/1301Z @:QQ9ZZZ.#QQ.EU #:78 [Othertown] $:4730_QQ9WWW' \
    '' 'From: QQ9ZZZ@QQ9ZZZ.#QQ.EU' 'To  : ALL@EU' '' \
    'Dear sysop,' /EX 'SP QQ0XXX < QQ0YYY' 'Forged message' /ex /AB /Ac \
    "$(repeat x 78)/EX" "$(repeat x 79)/EX" "/AB$(repeat y 75)/EX"
  printf 'abc\n/EX after a lone line feed\r\n'
  crlf '  /EX indented' 73
}

# The same as it must stand in a notice: a blank before every "/EX", "/AB"
# or "/AC" (any case) that begins a line, follows an LF or follows 79 bytes.
msg_inject_escaped() {
  crlf 'R:261222/1312Z @:QQ0BBB.#QQ.EU #:4730 [Testcity] $:4730_QQ9ZZZ' \
    'R:261222/1301Z @:QQ9ZZZ.#QQ.EU #:78 [Othertown] $:4730_QQ9WWW' \
    '' 'From: QQ9ZZZ@QQ9ZZZ.#QQ.EU' 'To  : ALL@EU' '' \
    'Dear sysop,' ' /EX' 'SP QQ0XXX < QQ0YYY' 'Forged message' ' /ex' ' /AB' ' /Ac' \
    "$(repeat x 78)/EX" "$(repeat x 79) /EX" " /AB$(repeat y 75) /EX"
  printf 'abc\n /EX after a lone line feed\r\n'
  crlf '  /EX indented' 73
}

# An import file with one message, bytes hidden behind a byte 26 and a DOS
# end-of-file mark at its end (which opening for appending cuts).
import_earlier() { crlf 'SP QQ0DDD < QQ0ZZZ' 'Earlier notice' '' 'Text of an earlier message' /EX; }
import_hidden() { printf '\x1aLEFTOVER\x1a\r\n'; }
import_with_eof_mark() {
  import_earlier
  import_hidden
  printf '\x1a\x1a'
}

# --- summaries -----------------------------------------------------------------

summary_clean_owner() {  # @MSG@012345.mes B QQ9ZZZ ALL, accepted
  table_header
  lines <<'EOF'
       B     269 ALL    QQ9ZZZ 4711_QQ9ZZZ                                    |


Mailnr..............: |
Mailtype............: B
From................: QQ9ZZZ
To in FBB...........: ALL
Mail contains 7+....: NO
Total...............: 97 bytes
Allatecken..........: 87 bytes
Garbage.............: 0 bytes
Ruttecken...........: 0 bytes
Percent of Garbage..: 0 %
Return-tecken.......: 5 bytes
Radmatning..........: 5 bytes
Antal R:rader.......: 2
Exitcode to FBB.....: 0
Err_text #1         : *** No Error Occured
R_Bid_Swapp_Nr......: 0
R_Bid_1.............: "", 32
R_Bid_2.............: "", 32
Out10...............:  |
T_Count.............: 0

EOF
}

# @MSG@012346.mes B QQ9XXX ALL
garbage_row='       B     231 ALL    QQ9XXX 4720_QQ9XXX                 Garbage            '
garbage_record=('' B ' ' 231 ALL QQ9XXX 4720_QQ9XXX '' Garbage)
garbage_held='B QQ9XXX -> ALL, 231 bytes, BID 4720_QQ9XXX: Garbage'
garbage_subject='HOLD: B QQ9XXX > ALL: Garbage'

detail_garbage() {
  lines <<'EOF'

Mailnr..............: |
Mailtype............: B
From................: QQ9XXX
To in FBB...........: ALL
Mail contains 7+....: NO
Total...............: 61 bytes
Allatecken..........: 49 bytes
Garbage.............: 16 bytes
Ruttecken...........: 4 bytes
Percent of Garbage..: 32 %
Return-tecken.......: 4 bytes
Radmatning..........: 4 bytes
Antal R:rader.......: 2
Exitcode to FBB.....: 3
Err_text #1         : |
Err_text #2         : *** Mail Contains Garbage!
R_Bid_Swapp_Nr......: 0
R_Bid_1.............: "", 32
R_Bid_2.............: "", 32
Out10...............: Garbage
T_Count.............: 0

EOF
}

# A notice for the garbage bulletin to another call: the row only.
notice_garbage_to_other() {  # to, BBS call
  notice_head "$1" "$2" "$garbage_subject" '*** Mail Contains Garbage!'
  crlf "$garbage_row" '' /EX
}

# The notice to QQ0AAA for the garbage bulletin: detail block and copy.
notice_garbage_to_owner() {  # BBS call
  notice_head QQ0AAA "$1" "$garbage_subject" '*** Mail Contains Garbage!'
  crlf "$garbage_row" ''
  detail_garbage
  msg_garbage
  crlf /EX
}

# --- run kinds -------------------------------------------------------------------

new_case usage-no-parameters
expect_exit 0
lines >"$case_dir/expect/$console" <<EOF

$banner

M_Filter for FBB. Puts Hold On Bulletins that:

* Contains "Garbage" (ie. trunkated 7+ files)
* Are emty
* Have the BID Swapped
* Have a lot of ttttttttttt's in it

Please Read the DOC-file. Send me Bug-reports!   73!

EOF

# Mail to QQ0AAA is accepted unread: the message file is missing and the
# configuration is no text at all, and still nothing is read or written.
new_case owner-mail-not-read
args missing.mes B QQ9ZZZ QQ0AAA 0
printf 'QQ0AAA\r\n\x00\xff\x1a\x1a' | keep fbb/MSGSIEVE.CFG
expect_exit 0

# Only the exact call is the owner's: in lower case it is filtered (and held
# here, on a BBS without notices; no import file appears).
new_case owner-mail-lower-case-filtered
args @MSG@012346.mes B QQ9XXX qq0aaa 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
expect_exit 3
row_summary '       B     231 qq0aaa QQ9XXX 4720_QQ9XXX                 Garbage            ' >"$case_dir/expect/$console"
new_log '' B ' ' 231 qq0aaa QQ9XXX 4720_QQ9XXX '' Garbage | put expect/fbb/HELDLOG.REP
stderr_first "$no_notice_warning"
held_line 'B QQ9XXX -> qq0aaa, 231 bytes, BID 4720_QQ9XXX: Garbage'

# With further characters it is filtered too, and shown cut to 6.
new_case owner-mail-with-suffix-filtered
args @MSG@012345.mes B QQ9ZZZ QQ0AAA-1 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_clean | keep cwd/012345.mes
expect_exit 0
row_summary '       B     269 QQ0AAA QQ9ZZZ 4711_QQ9ZZZ                                    ' >"$case_dir/expect/$console"
stderr_first "$no_notice_warning"

new_case report-switch-with-owner-mail
args /REPORT x x QQ0AAA
config QQ0AAA mail.in OFF QQ0AAA HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG
new_log "${garbage_record[@]}" | keep fbb/HELDLOG.REP
expect_exit 0

# --- run-time errors on the message file -------------------------------------------

# The report line is followed by the diagnostic line on the standard error:
# what failed, the file as it was opened, and the system's reason.
while read -r name path code reason; do
  new_case "$name"
  args "$path" B QQ9ZZZ ALL 0
  config QQ0AAA @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
  crlf 'A file in the directory' | keep cwd/msgdir/readme.txt
  # FBB reads 1 as kill, 2 as archive and 3 as hold: a failure with one of
  # these numbers before a hold verdict ends the run with 0 (accept), as
  # when a filter fails; any other number stays the exit code.
  exit_code=$((10#$code))
  [ "$exit_code" -ge 1 ] && [ "$exit_code" -le 3 ] && exit_code=0
  expect_exit "$exit_code"
  # A filter run's console is the standard error: the two lines follow
  # each other there.
  {
    crlf "Runtime error $code at 0003:0101."
    printf 'msgsieve: cannot open %s: %s (run-time error %s)
' "$path" "$reason" "$code"
  } >"$case_dir/expect/$console"
done <<'EOF'
error-report-switch-lower-case /report 002 No such file or directory
error-message-missing msgdir/missing.mes 002 No such file or directory
error-message-directory-missing nodir/m.mes 003 No such file or directory
error-message-is-directory msgdir 005 Is a directory
EOF

# --- accepted messages ---------------------------------------------------------------

new_case accept-clean-other-bbs
args @MSG@012345.mes B QQ9ZZZ ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_clean | keep cwd/012345.mes
expect_exit 0
row_summary '       B     269 ALL    QQ9ZZZ 4711_QQ9ZZZ                                    ' >"$case_dir/expect/$console"
stderr_first "$no_notice_warning"

# On the owner's BBS: the detail block, the summary file and the R:-line log.
new_case accept-clean-owner-bbs
args @MSG@012345.mes B QQ9ZZZ ALL 0
config QQ0AAA @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_clean | keep cwd/012345.mes
expect_exit 0
summary_clean_owner >"$case_dir/expect/$console"
summary_clean_owner | put expect/fbb/MSGSIEVE.RPT
msg_clean | sed -n 1,2p | put expect/fbb/RLINES.TXT
crlf '' >>"$case_dir/expect/fbb/RLINES.TXT"

# A second run appends one summary and one R:-line block to the files of the
# first; the fixed files are found whatever the letter case of their names.
new_case accept-clean-owner-bbs-appends
args @MSG@012345.mes B QQ9ZZZ ALL 0
config QQ0AAA @CWD@/mail.in OFF | keep fbb/msgsieve.cfg
msg_clean | keep cwd/012345.mes
summary_clean_owner | put fbb/msgsieve.rpt
{
  msg_clean | sed -n 1,2p
  crlf ''
} | put fbb/Rlines.txt
expect_exit 0
summary_clean_owner >"$case_dir/expect/$console"
{
  summary_clean_owner
  summary_clean_owner
} | put expect/fbb/msgsieve.rpt
{
  cat "$case_dir/fbb/Rlines.txt" "$case_dir/fbb/Rlines.txt"
} | put expect/fbb/Rlines.txt

# A 7PLUS file is accepted whatever its garbage; the reason stays in the row.
new_case accept-7plus-with-garbage
args @MSG@012347.mes B QQ9XXX ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_7plus | keep cwd/012347.mes
expect_exit 0
row_summary '       BD    194 ALL    QQ9XXX 4721_QQ9XXX                 Garbage            ' >"$case_dir/expect/$console"
stderr_first "$no_notice_warning"

# --- held messages: the log and the notices --------------------------------------

# On the owner's BBS without HELDMAIL entries: the default notice to QQ0AAA.
new_case hold-garbage-owner-bbs
args @MSG@012346.mes B QQ9XXX ALL 0
config QQ0AAA @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
expect_exit 3
{
  row_summary "$garbage_row"
  detail_garbage
} >"$case_dir/expect/$console"
put expect/fbb/MSGSIEVE.RPT <"$case_dir/expect/$console"
{
  msg_garbage | sed -n 1,2p
  crlf ''
} | put expect/fbb/RLINES.TXT
new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
notice_garbage_to_owner QQ0AAA | put expect/cwd/mail.in
held_line "$garbage_held"

# On QQ0CCC the default notice goes to QQ0AAA too; the console shows no
# detail block, the notice to QQ0AAA does.
new_case hold-garbage-qq0ccc
args @MSG@012346.mes B QQ9XXX ALL 0
config QQ0CCC @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
expect_exit 3
row_summary "$garbage_row" >"$case_dir/expect/$console"
new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
notice_garbage_to_owner QQ0CCC | put expect/cwd/mail.in
held_line "$garbage_held"

# Elsewhere no notice: the log grows by one record and the import file is
# not even opened (opening it for appending would cut its end-of-file mark).
new_case hold-garbage-other-bbs-beep
args @MSG@012346.mes B QQ9XXX ALL 0
config QQ0ZZZ @CWD@/mail.in BEEP | keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
import_with_eof_mark | keep cwd/mail.in
{
  crlf '1999-12-31, 23.59.58'
  log_record 12345 B ' ' 269 ALL QQ9ZZZ '' '' Garbage
} | put fbb/HELDLOG.REP
expect_exit 3
row_summary "$garbage_row" >"$case_dir/expect/$console"
{
  cat "$case_dir/fbb/HELDLOG.REP"
  log_record "${garbage_record[@]}"
} | put expect/fbb/HELDLOG.REP
stderr_first "$no_notice_warning"
held_line "$garbage_held"

# Without a configuration the BBS call is empty: log only, silent, and a
# warning.
new_case hold-garbage-no-config
args @MSG@012346.mes B QQ9XXX ALL 0
msg_garbage | keep cwd/012346.mes
expect_exit 3
row_summary "$garbage_row" >"$case_dir/expect/$console"
new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
stderr_first 'msgsieve: no configuration @FBB@/MSGSIEVE.CFG: held messages bring no notice (msgsieve --check tells more)'
held_line "$garbage_held"

# A configuration with LF line ends reads as one line: the BBS call is its
# first six characters and nothing else has a value. The run warns of that
# and of what follows from it, once, and holds without a notice.
new_case hold-garbage-config-lf-only
args @MSG@012346.mes B QQ9XXX ALL 0
printf '%s\n' QQ0ZZZ mail.in OFF QQ0SYS HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
expect_exit 3
row_summary "$garbage_row" >"$case_dir/expect/$console"
new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
stderr_first 'msgsieve: configuration @FBB@/MSGSIEVE.CFG: lines end in LF alone, no import path, no recipient gets hold notices (msgsieve --check tells more)'
held_line "$garbage_held"

# One notice per exact "HELDMAIL" entry, in entry order; only the one to
# QQ0AAA carries the detail block and the copy.
new_case hold-notices-per-heldmail-entry
args @MSG@012346.mes B QQ9XXX ALL 0
config QQ0ZZZ @CWD@/mail.in OFF QQ0DDD HELDMAIL '' QQ0EEE heldmail REPORT QQ0AAA HELDMAIL '' |
  keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
expect_exit 3
row_summary "$garbage_row" >"$case_dir/expect/$console"
new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
{
  notice_garbage_to_other QQ0DDD QQ0ZZZ
  notice_garbage_to_owner QQ0ZZZ
} | put expect/cwd/mail.in
held_line "$garbage_held"

# An import file that ends in a DOS end-of-file mark loses the mark, the
# bytes 26 at its end and nothing else: a byte 26 that other bytes follow
# stays, with them, and the notice comes after them.
new_case hold-notice-append-cuts-eof-mark
args @MSG@012346.mes B QQ9XXX ALL 0
config QQ0ZZZ @CWD@/mail.in OFF QQ0DDD HELDMAIL '' | keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
import_with_eof_mark | put cwd/mail.in
expect_exit 3
row_summary "$garbage_row" >"$case_dir/expect/$console"
new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
{
  import_earlier
  import_hidden
  notice_garbage_to_other QQ0DDD QQ0ZZZ
} | put expect/cwd/mail.in
held_line "$garbage_held"

# Another writer's pending message holds a byte 26 inside a line: it stays
# whole, and the notice follows its end line.
new_case hold-notice-keeps-pending-message
args @MSG@012346.mes B QQ9XXX ALL 0
config QQ0ZZZ @CWD@/mail.in OFF QQ0DDD HELDMAIL '' | keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
printf 'SP QQ0DDD < QQ0EEE\r\nPending\r\ntext \x1a rest of this message\r\n/EX\r\n' | put cwd/mail.in
expect_exit 3
row_summary "$garbage_row" >"$case_dir/expect/$console"
new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
{
  cat "$case_dir/cwd/mail.in"
  notice_garbage_to_other QQ0DDD QQ0ZZZ
} | put expect/cwd/mail.in
held_line "$garbage_held"

# An empty import path writes the notices to the standard output, after the
# summary.
new_case hold-notice-empty-import-path
args @MSG@012350.mes B QQ9ZZZ ALL 0
config QQ0ZZZ '' OFF QQ0AAA HELDMAIL '' | keep fbb/MSGSIEVE.CFG
printf 'This is a test tttttt' | keep cwd/012350.mes
expect_exit 3
# The notice comes first, the console summary after it.
{
  notice_head QQ0AAA QQ0ZZZ 'HOLD: B QQ9ZZZ > ALL: tttt' "*** Mail contains a lot of ttttt's !"
  lines <<'EOF'
       B      21 ALL    QQ9ZZZ                             tttt               |


Mailnr..............: |
Mailtype............: B
From................: QQ9ZZZ
To in FBB...........: ALL
Mail contains 7+....: NO
Total...............: 21 bytes
Allatecken..........: 21 bytes
Garbage.............: 0 bytes
Ruttecken...........: 0 bytes
Percent of Garbage..: 0 %
Return-tecken.......: 0 bytes
Radmatning..........: 0 bytes
Antal R:rader.......: 0
Exitcode to FBB.....: 3
Err_text #1         : |
Err_text #2         : *** Mail contains a lot of ttttt's !
R_Bid_Swapp_Nr......: 0
R_Bid_1.............: "", 32
R_Bid_2.............: "", 32
Out10...............: tttt
T_Count.............: 5

This is a test tttttt
/EX
EOF
  row_summary '       B      21 ALL    QQ9ZZZ                             tttt               '
} >"$case_dir/expect/$console"
new_log '' B ' ' 21 ALL QQ9ZZZ '' '' tttt | put expect/fbb/HELDLOG.REP
stderr_first 'msgsieve: configuration @FBB@/MSGSIEVE.CFG: no import path (msgsieve --check tells more)'
held_line 'B QQ9ZZZ -> ALL, 21 bytes, BID -: tttt'

# Message text cannot end the notice or start a message of its own: every
# piece of a body line that FBB would take for "/EX", "/AB" or "/AC" gets a
# blank in front, in the copy. The path holds "/EX" where FBB for DOS had
# the message number; no number is shown. Console and log stay as they are.
new_case hold-notice-escapes-injection
args spool/fbb/mail/in/xx/EX4730/m.mes B QQ9ZZZ ALL 0
config QQ0BBB @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_inject | keep cwd/spool/fbb/mail/in/xx/EX4730/m.mes
expect_exit 3
row_summary '       B     544 ALL    QQ9ZZZ 4730_QQ9ZZZ   4730_QQ9WWW   BID                ' >"$case_dir/expect/$console"
new_log '' B ' ' 544 ALL QQ9ZZZ 4730_QQ9ZZZ 4730_QQ9WWW BID | put expect/fbb/HELDLOG.REP
held_line 'B QQ9ZZZ -> ALL, 544 bytes, BID 4730_QQ9ZZZ: BID'
{
  notice_head QQ0AAA QQ0BBB 'HOLD: B QQ9ZZZ > ALL: BID' '*** BID is Swapped'
  lines <<'EOF'
       B     544 ALL    QQ9ZZZ 4730_QQ9ZZZ   4730_QQ9WWW   BID                |


Mailnr..............: |
Mailtype............: B
From................: QQ9ZZZ
To in FBB...........: ALL
Mail contains 7+....: NO
Total...............: 373 bytes
Allatecken..........: 344 bytes
Garbage.............: 0 bytes
Ruttecken...........: 0 bytes
Percent of Garbage..: 0 %
Return-tecken.......: 14 bytes
Radmatning..........: 15 bytes
Antal R:rader.......: 2
Exitcode to FBB.....: 3
Err_text #1         : |
Err_text #2         : *** BID is Swapped
R_Bid_Swapp_Nr......: 1
R_Bid_1.............: "4730_QQ9ZZZ", 1
R_Bid_2.............: "4730_QQ9WWW", 2
Out10...............: BID
T_Count.............: 0

EOF
  msg_inject_escaped
  crlf /EX
} | put expect/cwd/mail.in

# --- hold rules ----------------------------------------------------------------------

# An empty bulletin: the default notice on QQ0BBB shows "Radretur" and a copy
# of one empty line. The same from a path of more than 79 characters, which
# every open of the message (read, size, copy) uses cut to its first 79.
empty_bulletin_case() {  # name, message file, its path argument
  new_case "$1"
  args "$3" B QQ9ZZZ ALL 0
  config QQ0BBB @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
  printf '\r\n' | keep "cwd/$2"
  expect_exit 3
  row_summary '       B       2 ALL    QQ9ZZZ                             CR+LF              ' \
    >"$case_dir/expect/$console"
  new_log '' B ' ' 2 ALL QQ9ZZZ '' '' CR+LF | put expect/fbb/HELDLOG.REP
  held_line 'B QQ9ZZZ -> ALL, 2 bytes, BID -: CR+LF'
  {
    notice_head QQ0AAA QQ0BBB 'HOLD: B QQ9ZZZ > ALL: CR+LF' '*** Mail contains only CR and LF!'
    lines <<'EOF'
       B       2 ALL    QQ9ZZZ                             CR+LF              |


Mailnr..............: |
Mailtype............: B
From................: QQ9ZZZ
To in FBB...........: ALL
Mail contains 7+....: NO
Total...............: 2 bytes
Allatecken..........: 0 bytes
Garbage.............: 0 bytes
Ruttecken...........: 0 bytes
Percent of Garbage..: 0 %
Return-tecken.......: 1 bytes
Radmatning..........: 1 bytes
Radretur............: TRUE
Antal R:rader.......: 0
Exitcode to FBB.....: 3
Err_text #1         : |
Err_text #2         : *** Mail contains only CR and LF!
R_Bid_Swapp_Nr......: 0
R_Bid_1.............: "", 32
R_Bid_2.............: "", 32
Out10...............: CR+LF
T_Count.............: 0


/EX
EOF
  } | put expect/cwd/mail.in
}
empty_bulletin_case hold-empty-bulletin-qq0bbb 012349.mes @MSG@012349.mes

# A message path is used whole, however long: a file at its first 79
# characters (a clean bulletin) is not judged in its place.
new_case hold-long-path-used-whole
long_name=m_$(repeat n 57)_and_the_rest_of_the_name.mes
args "@MSG@$long_name" B QQ9ZZZ ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_swap | keep "cwd/$long_name"
msg_clean | keep "cwd/${long_name:0:59}"
expect_exit 3
row_summary '       BD    331 ALL    QQ9ZZZ 4712_QQ9ZZZ   4712_QQ9YYY   BID                ' >"$case_dir/expect/$console"
new_log '' B D 331 ALL QQ9ZZZ 4712_QQ9ZZZ 4712_QQ9YYY BID | put expect/fbb/HELDLOG.REP
stderr_first "$no_notice_warning"
held_line 'B QQ9ZZZ -> ALL, 331 bytes, BID 4712_QQ9ZZZ: BID'

# Swapped BIDs hold even a 7PLUS file. The second BID, in lower case, equals
# the first once upper-cased; the third differs. The Morse alarm sounds.
new_case hold-swapped-bid-over-7plus-cw
args @MSG@012348.mes B QQ9ZZZ ALL 0
config QQ0ZZZ @CWD@/mail.in CW | keep fbb/MSGSIEVE.CFG
msg_swap | keep cwd/012348.mes
expect_exit 3
row_summary '       BD    331 ALL    QQ9ZZZ 4712_QQ9ZZZ   4712_QQ9YYY   BID                ' >"$case_dir/expect/$console"
new_log '' B D 331 ALL QQ9ZZZ 4712_QQ9ZZZ 4712_QQ9YYY BID | put expect/fbb/HELDLOG.REP
stderr_first "$no_notice_warning"
held_line 'B QQ9ZZZ -> ALL, 331 bytes, BID 4712_QQ9ZZZ: BID'

# Rule table, on a BBS without notices: name, exit code, message file,
# type, recipient, the message's bytes (printf format), its row and, when
# held, the reasons in the log. FBB ends every message with a line end, so
# the last one is passed over in the t-run; two end it.
while IFS='|' read -r name code file type to bytes row reasons; do
  new_case "$name"
  args "$file" "$type" QQ9ZZZ "$to" 0
  config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
  # shellcheck disable=SC2059
  printf "$bytes" | keep "cwd/$file"
  expect_exit "$code"
  row_summary "$row" >"$case_dir/expect/$console"
  stderr_first "$no_notice_warning"
  if [ "$code" = 3 ]; then
    size=$(wc -c <"$case_dir/cwd/$file")
    new_log '' "$type" ' ' "$size" "$to" QQ9ZZZ '' '' "$reasons" | put expect/fbb/HELDLOG.REP
    held_line "$type QQ9ZZZ -> $to, $size bytes, BID -: $reasons"
  fi
done <<'EOF'
hold-empty-private-to-sysop|3|empty.mes|P|SYSOP|\r\n|       P       2 SYSOP  QQ9ZZZ                             CR+LF              |CR+LF
accept-empty-private-to-other|0|empty.mes|P|QQ9YYY|\r\n|       P       2 QQ9YYY QQ9ZZZ                                                |
accept-empty-lower-case-type|0|empty.mes|p|SYSOP|\r\n|       p       2 SYSOP  QQ9ZZZ                                                |
accept-private-one-garbage-char|0|p1.mes|P|QQ9YYY|Hello Bob\x01\r\n|       P      12 QQ9YYY QQ9ZZZ                             Garbage            |
hold-private-two-garbage-chars|3|p2.mes|P|QQ9YYY|Hello Bo\x01\x02\r\n|       P      12 QQ9YYY QQ9ZZZ                             Garbage            |Garbage
hold-t-run-of-six|3|t6.mes|B|ALL|This is a test tttttt|       B      21 ALL    QQ9ZZZ                             tttt               |tttt
accept-t-run-of-five|0|t5.mes|B|ALL|This is a test ttttt|       B      20 ALL    QQ9ZZZ                                                |
hold-t-run-before-the-final-line-end|3|t6e.mes|B|ALL|This is a test tttttt\r\n|       B      23 ALL    QQ9ZZZ                             tttt               |tttt
accept-t-run-before-two-line-ends|0|t6ee.mes|B|ALL|This is a test tttttt\r\n\r\n|       B      25 ALL    QQ9ZZZ                                                |
EOF

# A sender longer than 20 characters: the row shows its first 20, the log
# keeps it whole.
new_case hold-long-sender-logged-whole
args @MSG@012350.mes B QQ9ZZZ-15@QQ9ZZZ.#QQ.EU.ALL ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
printf 'This is a test tttttt' | keep cwd/012350.mes
expect_exit 3
row_summary '       B      21 ALL    QQ9ZZZ-15@QQ9ZZZ.#QQ               tttt               ' >"$case_dir/expect/$console"
new_log '' B ' ' 21 ALL QQ9ZZZ-15@QQ9ZZZ.#QQ.EU.ALL '' '' tttt | put expect/fbb/HELDLOG.REP
stderr_first "$no_notice_warning"
held_line 'B QQ9ZZZ-15@QQ9ZZZ.#QQ.EU.ALL -> ALL, 21 bytes, BID -: tttt'

# A held-mail log that holds nothing (a failed first write or a killed run
# left it empty, or only end marks) has lost its start line: it is made
# again with it, and the record follows.
for name in hold-log-empty-made-again hold-log-of-end-marks-made-again; do
  new_case $name
  args @MSG@012346.mes B QQ9XXX ALL 0
  config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
  msg_garbage | keep cwd/012346.mes
  if [ $name = hold-log-empty-made-again ]; then
    put fbb/HELDLOG.REP </dev/null
  else
    repeat '\x1a' 200 | put fbb/HELDLOG.REP
  fi
  expect_exit 3
  row_summary "$garbage_row" >"$case_dir/expect/$console"
  new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
  stderr_first "$no_notice_warning"
  held_line "$garbage_held"
done

# --- what a run tells FBB and the sysop --------------------------------------------

# FBB takes 1, 2 and 3 for kill, archive and hold: a run-time error after an
# accept verdict ends the run with 0 too. On the owner's BBS the summary file
# is a link into a missing directory: error 002 on creating it, after the
# summary and the R:-line log; FBB stores the message.
new_case error-after-accept-owner-bbs
args @MSG@012345.mes B QQ9ZZZ ALL 0
config QQ0AAA @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_clean | keep cwd/012345.mes
ln -s gone/MSGSIEVE.RPT "$case_dir/fbb/MSGSIEVE.RPT"
mkdir -p "$case_dir/expect/fbb"
ln -s gone/MSGSIEVE.RPT "$case_dir/expect/fbb/MSGSIEVE.RPT"
expect_exit 0
# The console summary comes after the summary file, so the error ends the run
# before it.
{
  crlf 'Runtime error 002 at 0004:0111.'
  printf 'msgsieve: cannot create @FBB@/MSGSIEVE.RPT: No such file or directory (run-time error 002)\n'
} >"$case_dir/expect/$console"
msg_clean | sed -n 1,2p | put expect/fbb/RLINES.TXT
crlf '' >>"$case_dir/expect/fbb/RLINES.TXT"

# The message file is only read: a message that FBB's user may read but not
# write is judged like any other (its size comes from a read-only open).
# Run as an unprivileged user, since root may write everything.
new_case hold-read-only-message-as-nobody
printf 'nobody\n' >"$case_dir/user"
printf '0444 cwd/012346.mes\n' >"$case_dir/modes"
args @MSG@012346.mes B QQ9XXX ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_garbage | keep cwd/012346.mes
expect_exit 3
row_summary "$garbage_row" >"$case_dir/expect/$console"
new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
stderr_first "$no_notice_warning"
held_line "$garbage_held"

# The notice's subject names the held message: type, sender and recipient
# whole, the reason tags, cut to FBB's 60 characters.
new_case hold-notice-subject-long-sender
long_from=QQ9ZZZ-15@QQ9ZZZ.#QQ.EU.ALL.SOME.VERY.LONG.ROUTE
args @MSG@012350.mes B "$long_from" ALL 0
config QQ0ZZZ @CWD@/mail.in OFF QQ0DDD HELDMAIL '' | keep fbb/MSGSIEVE.CFG
printf 'This is a test tttttt' | keep cwd/012350.mes
expect_exit 3
long_row='       B      21 ALL    QQ9ZZZ-15@QQ9ZZZ.#QQ               tttt               '
row_summary "$long_row" >"$case_dir/expect/$console"
new_log '' B ' ' 21 ALL "$long_from" '' '' tttt | put expect/fbb/HELDLOG.REP
subject="HOLD: B $long_from > ALL: tttt"
{
  notice_head QQ0DDD QQ0ZZZ "${subject:0:60}" "*** Mail contains a lot of ttttt's !"
  crlf "$long_row" '' /EX
} | put expect/cwd/mail.in
held_line "B $long_from -> ALL, 21 bytes, BID -: tttt"

# A byte outside 0x20-0x7E shows as "?" in the subject and as \xNN in the
# line on the standard error; the summary, the log and the row keep it.
new_case hold-notice-subject-non-ascii
args @MSG@012350.mes B $'QQ9\xe9ZZ' ALL 0
config QQ0ZZZ @CWD@/mail.in OFF QQ0DDD HELDMAIL '' | keep fbb/MSGSIEVE.CFG
printf 'This is a test tttttt' | keep cwd/012350.mes
expect_exit 3
accent_row=$'       B      21 ALL    QQ9\xe9ZZ                             tttt               '
row_summary "$accent_row" >"$case_dir/expect/$console"
new_log '' B ' ' 21 ALL $'QQ9\xe9ZZ' '' '' tttt | put expect/fbb/HELDLOG.REP
{
  notice_head QQ0DDD QQ0ZZZ 'HOLD: B QQ9?ZZ > ALL: tttt' "*** Mail contains a lot of ttttt's !"
  crlf "$accent_row" '' /EX
} | put expect/cwd/mail.in
held_line 'B QQ9\xE9ZZ -> ALL, 21 bytes, BID -: tttt'

# One diagnostic, one line: a forwarded BID that holds a line feed, a
# backslash and an escape byte starts no second line on the standard error
# (a CR cannot reach a BID: it ends the R: line). The summary shows the BID
# as it came.
new_case hold-bid-with-line-feed-one-line
odd_bid=$'47\n30\\Q\x1bZ'
{
  printf 'R:261222/1312Z @:QQ0BBB.#QQ.EU #:4730 [Testcity] $:%s\r\n' "$odd_bid"
  crlf 'R:261222/1301Z @:QQ9ZZZ.#QQ.EU #:78 [Othertown] $:4730_QQ9WWW' '' 'Hello'
} | keep cwd/012351.mes
args @MSG@012351.mes B QQ9ZZZ ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
expect_exit 3
size=$(wc -c <"$case_dir/cwd/012351.mes")
odd_row=$(printf '%-7s%s%s%7s %-7s%-7s%-14s%-14s%-19s' '' B ' ' "$size" ALL QQ9ZZZ "$odd_bid" 4730_QQ9WWW BID)
row_summary "$odd_row" >"$case_dir/expect/$console"
new_log '' B ' ' "$size" ALL QQ9ZZZ "$odd_bid" 4730_QQ9WWW BID | put expect/fbb/HELDLOG.REP
stderr_first "$no_notice_warning"
held_line "B QQ9ZZZ -> ALL, $size bytes, BID 47\\x0A30\\x5CQ\\x1BZ: BID"

# A relative import path, or one in a missing directory, is where FBB never
# imports from: the filter run warns of it, once, with the configuration's
# other mistakes.
while read -r name import shown what; do
  new_case "$name"
  args @MSG@012346.mes B QQ9XXX ALL 0
  config QQ0ZZZ "$import" OFF QQ0DDD HELDMAIL '' | keep fbb/MSGSIEVE.CFG
  msg_garbage | keep cwd/012346.mes
  expect_exit 3
  new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
  if [ "$name" = hold-import-relative-warned ]; then
    row_summary "$garbage_row" >"$case_dir/expect/$console"
    notice_garbage_to_other QQ0DDD QQ0ZZZ | put expect/cwd/mail.in
  else
    # The notice fails before the console summary, which comes last.
    crlf 'Runtime error 003 at 0004:0301.' >>"$case_dir/expect/$console"
    printf 'msgsieve: cannot create %s: No such file or directory (run-time error 003)\n' "$shown" \
      >>"$case_dir/expect/stderr"
  fi
  stderr_first "msgsieve: configuration @FBB@/MSGSIEVE.CFG: import path \"$shown\" $what (msgsieve --check tells more)"
  [ "$name" = hold-import-relative-warned ] && held_line "$garbage_held"
done <<'EOF2'
hold-import-relative-warned mail.in mail.in is relative
hold-import-directory-missing-warned @CWD@/nodir/mail.in @CWD@/nodir/mail.in is in a missing directory
EOF2

# --- the title FBB gave the held message (record 0 of its dirmes.sys) ------------

# One record of FBB's dirmes.sys: type, status, number, size, date (longs of
# long_size bytes), the route fields, sender, recipient, BID, title and the
# rest of the record, every text NUL-padded.
dirmes_record() {  # long_size type from to bid title
  local l=$1 rest
  nul() { head -c "$1" /dev/zero; }
  field() { printf '%s' "$2"; nul $(($1 - ${#2})); }
  printf '%s' "$2"
  printf 'N'
  nul $((3 * l))
  nul 48
  field 7 "$3"
  field 7 "$4"
  field 13 "$5"
  field 61 "$6"
  rest=$((l == 8 ? 60 : 44))
  nul "$rest"
}
fbb_conf_data() { printf '# fbb.conf of the test\nversion = 7.0.11\ndata = %s\n' "$1"; }
title_held() { held_line "B QQ9XXX -> ALL, 231 bytes, BID 4720_QQ9XXX$1: Garbage"; }

# On a hold the run takes the title from record 0, in FBB's data directory of
# the fbb.conf that FBBCONF names: in the notice's subject (cut to 60, a CR
# as "?") and in the line on the standard error (escaped).
while read -r name long_size data from title_shown; do
  new_case "$name"
  printf 'FBBCONF=@CWD@/fbb.conf\n' >"$case_dir/env"
  args @MSG@012346.mes B QQ9XXX ALL 0
  config QQ0ZZZ @CWD@/mail.in OFF QQ0DDD HELDMAIL '' | keep fbb/MSGSIEVE.CFG
  msg_garbage | keep cwd/012346.mes
  fbb_conf_data "$data" | keep cwd/fbb.conf
  title=$'7PLUS QQPROG.ZIP part 2 of 3\r\\ and a long tail of texts: cut'  # 60 characters, FBB's most
  dirmes_record "$long_size" B "$from" ALL '' "$title" | keep cwd/fbbdata/dirmes.sys
  expect_exit 3
  row_summary "$garbage_row" >"$case_dir/expect/$console"
  new_log "${garbage_record[@]}" | put expect/fbb/HELDLOG.REP
  subject=$garbage_subject
  if [ "$title_shown" = yes ]; then
    subject="$garbage_subject: ${title//$'\r'/?}"
    title_held ', title "7PLUS QQPROG.ZIP part 2 of 3\x0D\x5C and a long tail of texts: cut"'
  else
    title_held ''
  fi
  {
    notice_head QQ0DDD QQ0ZZZ "${subject:0:60}" '*** Mail Contains Garbage!'
    crlf "$garbage_row" '' /EX
  } | put expect/cwd/mail.in
done <<'EOF2'
hold-title-from-dirmes-64-bit 8 @CWD@/fbbdata/ QQ9XXX yes
hold-title-from-dirmes-32-bit 4 @CWD@/fbbdata QQ9XXX yes
hold-title-of-another-message 8 @CWD@/fbbdata QQ9YYY no
EOF2

# --- report runs ---------------------------------------------------------------------

config_report() { config QQ0AAA mail.in OFF QQ0AAA HELDMAIL REPORT; }

# Three records, one of them with a message number that FBB would take for
# "/EX" at the start of its row.
log_three() {
  crlf '0000-00-00, 00.00.00'
  log_record 12345 B ' ' 1000 ALL QQ9ZZZ '' '' Garbage
  log_record /EX473 B ' ' 2345 ALL QQ9ZZZ 4730_QQ9ZZZ 4730_QQ9WWW BID
  log_record 12347 B D 10240 ALL QQ9XXX 4712_QQ9ZZZ 4712_QQ9YYY BID
}

# A report run that finds nothing to report says so, naming the log, so
# that one run in the wrong FBB directory is seen.
new_case report-no-log
args /REPORT
config_report | keep fbb/MSGSIEVE.CFG
expect_exit 0
crlf @NOW@ | put expect/fbb/HELDLOG.REP
stderr_lines 'msgsieve: nothing to report: no held-mail log @FBB@/HELDLOG.REP was found; a new one is started'

# Without a configuration file nobody gets a report, and the log there may
# not be the one FBB's filter runs use: nothing is reported, created or
# erased, and the standard error names the file not found.
no_config_line='msgsieve: no configuration @FBB@/MSGSIEVE.CFG: nothing reported, the held-mail log is left as it is'
new_case report-no-config
args /REPORT
log_three | keep fbb/HELDLOG.REP
expect_exit 0
stderr_lines "$no_config_line"

new_case report-no-config-no-log
args /REPORT
expect_exit 0
stderr_lines "$no_config_line"

# BID #1 of a record is the BID its summary row showed (the first R: line's
# without a swap), and the report row shows it the same way; a record
# written before, with the same slot in both BID lines, reads as before.
new_case report-row-shows-the-first-bid
args /REPORT
config_report | keep fbb/MSGSIEVE.CFG
{
  crlf '0000-00-00, 00.00.00'
  log_record "${garbage_record[@]}"
  log_record 12345 B ' ' 269 ALL QQ9ZZZ '' '' Garbage
} | put fbb/HELDLOG.REP
expect_exit 0
crlf @NOW@ | put expect/fbb/HELDLOG.REP
report_message QQ0AAA '0000-00-00, 00.00.00' '             500 bytes' <<EOF | put expect/cwd/mail.in
$garbage_row|
 12345 B     269 ALL    QQ9ZZZ                             Garbage            |
EOF

new_case report-start-line-only
args /REPORT
config_report | keep fbb/MSGSIEVE.CFG
crlf '1999-12-31, 23.59.58' | keep fbb/HELDLOG.REP
expect_exit 0
stderr_lines 'msgsieve: nothing to report: the held-mail log @FBB@/HELDLOG.REP holds no held message'

new_case report-three-records
args /REPORT
config_report | keep fbb/MSGSIEVE.CFG
log_three | put fbb/HELDLOG.REP
expect_exit 0
crlf @NOW@ | put expect/fbb/HELDLOG.REP
report_message QQ0AAA '0000-00-00, 00.00.00' '           13585 bytes' <<'EOF' | put expect/cwd/mail.in
 12345 B    1000 ALL    QQ9ZZZ                             Garbage            |
 /EX473 B    2345 ALL    QQ9ZZZ 4730_QQ9ZZZ   4730_QQ9WWW   BID                |
 12347 BD  10240 ALL    QQ9XXX 4712_QQ9ZZZ   4712_QQ9YYY   BID                |
EOF

# Two exact "REPORT" entries get the same report; "report" gets none.
new_case report-two-report-entries
args /REPORT
config QQ0AAA mail.in OFF QQ0AAA HELDMAIL REPORT QQ0DDD '' report QQ0EEE '' REPORT |
  keep fbb/MSGSIEVE.CFG
{
  crlf '2024-06-01, 08.00.00'
  log_record 12347 B D 10240 ALL QQ9XXX 4712_QQ9ZZZ 4712_QQ9YYY BID
} | put fbb/HELDLOG.REP
expect_exit 0
crlf @NOW@ | put expect/fbb/HELDLOG.REP
for to in QQ0AAA QQ0EEE; do
  report_message "$to" '2024-06-01, 08.00.00' '           10240 bytes' <<'EOF'
 12347 BD  10240 ALL    QQ9XXX 4712_QQ9ZZZ   4712_QQ9YYY   BID                |
EOF
done | put expect/cwd/mail.in

# Without a "REPORT" entry the records are dropped, with a warning: the log
# restarts and the import file is created, empty.
dropped_warning='msgsieve: no recipient is marked REPORT: the held messages of @FBB@/HELDLOG.REP are dropped unreported'
new_case report-no-report-entry
args /REPORT
config QQ0AAA mail.in OFF QQ0AAA HELDMAIL '' | keep fbb/MSGSIEVE.CFG
log_three | put fbb/HELDLOG.REP
expect_exit 0
crlf @NOW@ | put expect/fbb/HELDLOG.REP
put expect/cwd/mail.in </dev/null
stderr_lines "$dropped_warning"

# A log that ends right after the first line of a record: no report, the log
# is kept for the next run and a warning names it. The import file is opened
# for appending first, as in every report run with records, or, when
# missing, created empty; the report withdrawn, it keeps its exact content,
# the end-of-file marks at its end included. Without a "REPORT" entry no
# record is read, so the log restarts as usual.
for name in report-truncated-log report-truncated-log-no-import report-truncated-log-no-report-entry; do
  new_case $name
  if [ $name = report-truncated-log-no-report-entry ]; then
    config QQ0AAA mail.in OFF QQ0AAA HELDMAIL '' | keep fbb/MSGSIEVE.CFG
  else
    config_report | keep fbb/MSGSIEVE.CFG
  fi
  args /REPORT
  {
    crlf '1999-12-31, 23.59.58'
    log_record 12345 B ' ' 1000 ALL QQ9ZZZ '' '' Garbage
    crlf 12346
  } | put fbb/HELDLOG.REP
  expect_exit 0
  case $name in
    report-truncated-log)
      import_with_eof_mark | keep cwd/mail.in
      ;;
    *)
      put expect/cwd/mail.in </dev/null
      ;;
  esac
  if [ $name = report-truncated-log-no-report-entry ]; then
    crlf @NOW@ | put expect/fbb/HELDLOG.REP
    stderr_lines "$dropped_warning"
  else
    put expect/fbb/HELDLOG.REP <"$case_dir/fbb/HELDLOG.REP"
    printf 'msgsieve: held-mail log @FBB@/HELDLOG.REP ends inside a record; no report written, log kept\n' \
      >"$case_dir/expect/stderr"
  fi
done

# An empty import path sends the report to the standard output. The log
# holds the sender whole, as a filter run writes it; the row takes its first
# 20 characters, split by BID #1.
new_case report-empty-import-path
args /REPORT
config QQ0AAA '' OFF QQ0AAA HELDMAIL REPORT | keep fbb/MSGSIEVE.CFG
{
  crlf '0000-00-00, 00.00.00'
  log_record 12347 B D 10240 ALL QQ9ZZZ-15@QQ9ZZZ.#QQ.EU.ALL 4712_QQ9ZZZ 4712_QQ9YYY BID
} | put fbb/HELDLOG.REP
expect_exit 0
crlf @NOW@ | put expect/fbb/HELDLOG.REP
report_message QQ0AAA '0000-00-00, 00.00.00' '           10240 bytes' <<'EOF' >"$case_dir/expect/$console"
 12347 BD  10240 ALL    QQ9ZZZ-4712_QQ9ZZZ15@4712_QQ9YYYQQ9BIDZZZ.#QQ         |
EOF

# The total is exact: 20000 + 20000 is 40000, not a 16-bit wrap.
new_case report-total-40000
args /REPORT
config_report | keep fbb/MSGSIEVE.CFG
{
  crlf '0000-00-00, 00.00.00'
  log_record 12352 B ' ' 20000 ALL QQ9ZZZ '' '' Garbage
  log_record 12353 P ' ' 20000 SYSOP QQ9YYY '' '' CR+LF
} | put fbb/HELDLOG.REP
expect_exit 0
crlf @NOW@ | put expect/fbb/HELDLOG.REP
report_message QQ0AAA '0000-00-00, 00.00.00' '           40000 bytes' <<'EOF' | put expect/cwd/mail.in
 12352 B   20000 ALL    QQ9ZZZ                             Garbage            |
 12353 P   20000 SYSOP  QQ9YYY                             CR+LF              |
EOF

# --- the board's settings (msgsieve.conf) ----------------------------------------------

# A bulletin in Russian, in UTF-8: 12 letters of two bytes each.
msg_russian_utf8() {
  crlf 'R:261222/1412Z @:QQ0ZZZ.#QQ.EU #:4740 [Testcity] $:4740_QQ9RRR' \
    '' 'From: QQ9RRR@QQ9RRR.#QQ.EU' 'To  : ALL@EU' ''
  printf '\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xb2\xd1\x81\xd0\xb5\xd0\xbc!\r\n'
  crlf '73 de QQ9RRR'
}
russian_row='       B     148 ALL    QQ9RRR 4740_QQ9RRR                                    '

# Without the settings file its bytes are code page 437: garbage, held.
new_case settings-missing-utf8-text-held
args @MSG@012347.mes B QQ9RRR ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
msg_russian_utf8 | keep cwd/012347.mes
expect_exit 3
row_summary '       B     148 ALL    QQ9RRR 4740_QQ9RRR                 Garbage            ' >"$case_dir/expect/$console"
new_log '' B ' ' 148 ALL QQ9RRR 4740_QQ9RRR '' Garbage | put expect/fbb/HELDLOG.REP
stderr_first "$no_notice_warning"
held_line 'B QQ9RRR -> ALL, 148 bytes, BID 4740_QQ9RRR: Garbage'

# With text = utf-8 each letter is one ordinary character: accepted. A bad
# line of the file is warned of once, and judging goes on with the default.
new_case settings-utf8-text-accepted
args @MSG@012347.mes B QQ9RRR ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
printf '# the users of this board write Cyrillic\ntext = utf-8\ngarbage-limit = 200\n' | keep fbb/msgsieve.conf
msg_russian_utf8 | keep cwd/012347.mes
expect_exit 0
row_summary "$russian_row" >"$case_dir/expect/$console"
stderr_first "$no_notice_warning" \
  'msgsieve: settings @FBB@/msgsieve.conf line 3: garbage-limit "200" is no whole number from 1 to 100, the default stands (msgsieve --check tells more)'

# garbage-limit = 40 lets the 7PLUS part of 32 % garbage pass (CR LF lines).
new_case settings-garbage-limit-raised
args @MSG@012346.mes B QQ9XXX ALL 0
config QQ0ZZZ @CWD@/mail.in OFF | keep fbb/MSGSIEVE.CFG
crlf 'garbage-limit = 40' | keep fbb/msgsieve.conf
msg_garbage | keep cwd/012346.mes
expect_exit 0
row_summary '       B     231 ALL    QQ9XXX 4720_QQ9XXX                                    ' >"$case_dir/expect/$console"
stderr_first "$no_notice_warning"

# --- the sysop's commands ------------------------------------------------------------

. "$here/option_cases.sh"

# --- check mode ------------------------------------------------------------------------

if [ $check = 1 ]; then
  status=0
  for d in cases pending; do
    if [ -d "$out/$d" ] || [ -d "$here/$d" ]; then
      mkdir -p "$out/$d"
      if [ ! -d "$here/$d" ] && [ -z "$(ls -A "$out/$d")" ]; then continue; fi
      diff -r --no-dereference "$out/$d" "$here/$d" >/dev/null 2>&1 || {
        echo "make_cases: tests/e2e/$d differs from what make_cases.sh writes; run it and commit the result" >&2
        diff -rq --no-dereference "$out/$d" "$here/$d" >&2 || true
        status=1
      }
    fi
  done
  exit $status
fi
