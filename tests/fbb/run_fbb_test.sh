#!/usr/bin/env bash
# run_fbb_test.sh - msgsieve inside the real Linux FBB daemon (xfbbd).
#
# Usage (as root): run_fbb_test.sh path/to/msgsieve
#   FBB_TEST_KEEP=1 keeps the scratch directory (it is always kept when a
#   check fails).
#
# It builds a scratch FBB installation under /tmp, installs msgsieve as FBB's
# m_filter (a small wrapper that names msgsieve's own scratch FBB directory,
# since FBB runs m_filter through /bin/sh with its own environment), starts
# xfbbd once in a private network and process namespace (only its own
# loopback exists there) and checks, from FBB's log, its console and its
# stored messages, that
#   - a clean bulletin is stored, and a garbage bulletin, an empty one, one of
#     blank lines and one with swapped BIDs in its R: lines are held by FBB;
#   - the hold notices msgsieve appends to FBB's import file are taken in by
#     FBB as messages to the notice recipient, one per held message, whole;
#   - message text that would end, abort or start a message in FBB's import
#     file ("/EX", "/AB", "SP ..." lines, a "/EX" after 79 characters, a lone
#     LF before "/EX") stays inside its notice and forges no message;
#   - "msgsieve /REPORT" delivers its report through FBB to the REPORT
#     recipient and restarts the held-mail log;
#   - a typed message that ends in a run of "t" is held;
#   - a caller who types a message gets no text of the filter (FBB sends
#     the filter's standard output to the caller's channel).
# Typed and imported messages are delivered by FBB's own routes (telnet,
# import file). Bodies that neither route can carry (a "/EX" or "/AB" line,
# a lone LF) reach the filter only by compressed forwarding from a partner
# BBS, where FBB runs m_filter on the stored message file; the test runs
# m_filter that way itself and lets FBB import the notices.
# FBB looks at its import file about once a minute: a run takes about two
# minutes, four at most. Prints "N passed, N failed"; exits 0 when all
# passed, 77 when it cannot run here (not root), 1 otherwise.

set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fbb_sandbox.sh
. "$here/fbb_sandbox.sh"

if [ "${FBB_TEST_IN_NETNS:-}" != 1 ]; then
  [ $# = 1 ] || { echo "usage: $0 path/to/msgsieve" >&2; exit 2; }
  fbb_enter_namespaces run_fbb_test "$0" "$1"
fi

# ---- inside the namespaces
MSGSIEVE=$1
fbb_loopback_only || exit 1
WORK=$(mktemp -d /tmp/msgsieve-fbb.XXXXXX) || exit 1
fbb_board "$WORK" QQ0BBS 6300 3286
SIEVEDIR=$WORK/msgsieve
OWNER=QQ0AAA  # receives the hold notices, with a copy of the message
HELDLOG=$SIEVEDIR/HELDLOG.REP
trap fbb_stop_all EXIT

# ---- FBB, with msgsieve as its m_filter
check "scratch FBB installation" fbb_make_installation
mkdir -p "$WORK/fwd"
check "msgsieve installed as FBB's m_filter" fbb_install_msgsieve "$MSGSIEVE" "$SIEVEDIR" "$OWNER"

check "xfbbd -i accepts the configuration" fbb_initialise
check "xfbbd is running" fbb_start
[ "$fail" = 0 ] || finish

# ---- the messages
day=$(date -u -d '1 day ago' +%y%m%d)
# FBB keeps R: lines at the head of a message's text, and takes the message's
# BID from the last of them: a message whose BID it knows already is dropped
# without a filter run, so every R: line here carries a BID of its own.
rline() { # rline number call: an R: header line whose BID is number_call
  printf 'R:%s/1200Z @:%s.TST.EU #:%s [Town] $:%s_%s\n' "$day" "$2" "$1" "$1" "$2"
}
x79=$(printf 'x%.0s' {1..79})
y79=$(printf 'y%.0s' {1..79})

# Typed messages: an unregistered caller may leave a message to the sysop.
# FBB ends the text at a line that begins with "/EX" and cancels it at
# "/AB", but keeps long lines whole, so a command can only hide after the
# first 79 characters of a line. Swapped BIDs make msgsieve hold them.
telnet_message() { # telnet_message call transcript body-line...
  local call=$1 out=$2
  shift 2
  telnet_session "$out" "$call" Y "SP SYSOP" "note from $call" "$@" /EX B
}
telnet_message QQ0TLA "$WORK/telnet1.txt" "$(rline 7201 QQ0ONE)" "$(rline 7202 QQ0TWO)" \
  "hello sysop" "${x79}/EX long line" "SP QQ0FTA < QQ0EVT" "forged subject" "forged body" \
  "end of TLA"
telnet_message QQ0TLB "$WORK/telnet2.txt" "$(rline 7301 QQ0ONE)" "$(rline 7302 QQ0TWO)" \
  "${x79}/AB after 79" "${x79}${y79}/ex after 158" "end of TLB"

for n in 1 2; do
  # The filter's console is its standard error: nothing of it reaches the
  # connection that delivered the message.
  check "telnet $n: the caller gets no text of the filter" \
    not filter_text_in "$WORK/telnet$n.txt"
  check "telnet $n: FBB holds the message for the sysop" \
    grep -q "held for sysop revision" "$WORK/telnet$n.txt"
done

# Bulletins through the import file: the sender's call names each case.
# Appended after the typed messages, whose notices FBB's filter runs wrote
# there, so that no two writers meet in the file.
import_batch() {
  { rline 7001 QQ0ONE; printf 'Club meeting on Friday at eight.\nAll welcome.\n'; } |
    import_message "SB ALL < QQ0CLN" "Club meeting"
  { printf 'chunk 3/7 follows:\n'
    printf '\x80\x81\x82\x90\xa0\xad\xe0\xf1\xfe\x01\x02\x1b%.0s' {1..6}
    printf '\n'; } | import_message "SB ALL < QQ0GAR" "binary leftovers"
  import_message "SB ALL < QQ0EMP" "empty bulletin" < /dev/null
  printf '\n\n\n' | import_message "SB ALL < QQ0BLK" "only blank lines"
  { rline 7101 QQ0ONE; rline 7102 QQ0TWO; printf 'Text under swapped BIDs.\n'; } |
    import_message "SB ALL < QQ0SWP" "swapped bid"
}
check "bulletins appended to FBB's import file" with_import_lock import_batch

# Held mail so far: four imported bulletins and two typed messages.
imported_and_noticed() {
  [ "$(notice_runs)" -ge 6 ] && [ -n "$(exit_of B QQ0SWP ALL)" ] && import_file_gone
}
check "FBB imported the bulletins and the hold notices" wait_until 200 imported_and_noticed
sleep 2

check "m_filter runs through the wrapper as ./m_filter <msgfile> <type> <from> <to> 0" \
  grep -q "Debug: command = {cd $FDIR/ ; ./m_filter $VAR/binmail/temp\.01 B QQ0CLN ALL 0 " "$LOG"
check "FBB never missed the filter (no exit 127)" \
  test "$(filter_calls | awk '$1 == 127' | grep -c .)" = 0
check "clean bulletin: msgsieve accepts it (exit 0)" test "$(exit_of B QQ0CLN ALL)" = 0
for c in QQ0GAR QQ0EMP QQ0BLK QQ0SWP; do
  check "bulletin from $c: msgsieve holds it (exit 3)" test "$(exit_of B $c ALL)" = 3
done
check "typed messages: msgsieve holds both (exit 3)" \
  test "$(exit_of P QQ0TLA "$SYSOPCALL") $(exit_of P QQ0TLB "$SYSOPCALL")" = "3 3"
check "clean bulletin: not held by FBB" eval '! held_by_fbb QQ0CLN'
for c in QQ0GAR QQ0EMP QQ0BLK QQ0SWP QQ0TLA QQ0TLB; do
  check "message from $c: held by FBB (*.hld)" held_by_fbb "$c"
done
check "MSGSIEVE_FBB_DIR reached msgsieve: its held-mail log has six records" \
  test "$(wc -l < "$HELDLOG")" = 61

# ---- forwarded messages with command lines and a lone LF
# Partner BBSs forward compressed; FBB then runs m_filter on the stored
# message file. The test plays FBB's part; the filter run takes FBB's import
# lock itself while it appends its notice, so FBB cannot import it halfway.
printf '%s\r\n' "$(rline 7401 QQ0ONE)" "$(rline 7402 QQ0TWO)" "first line" /EX \
  "SP QQ0FDA < QQ0EVD" "forged subject" "forged body" /EX /AB "/ac ack please" "end of DFA" \
  > "$WORK/fwd/m_000901.mes"
printf '%s\r\n' "$(rline 7501 QQ0ONE)" "$(rline 7502 QQ0TWO)" \
  $'pre\n/EX\nSP QQ0FDB < QQ0EVE\nforged\n/EX\npost' "end of DFB" > "$WORK/fwd/m_000902.mes"
forward_filter() { # forward_filter file from
  (cd "$FDIR" && ./m_filter "$WORK/fwd/$1" B "$2" ALL 0 > "$WORK/$2.out")
}
check "forwarded message DFA: msgsieve holds it (exit 3)" \
  eval 'forward_filter m_000901.mes QQ0DFA; test $? = 3'
check "forwarded message DFB: msgsieve holds it (exit 3)" \
  eval 'forward_filter m_000902.mes QQ0DFB; test $? = 3'
check "held-mail log holds eight records before the report" test "$(wc -l < "$HELDLOG")" = 81
# The sizes of the held messages, line 4 of each record, add up to the total.
held_total=$(tr -d '\r' < "$HELDLOG" | awk 'NR % 10 == 5 {t += $1} END {print t}')

# ---- the report run, as cron would start it
check "msgsieve /REPORT ends with 0" eval '(cd "$FDIR" && ./m_filter /REPORT > "$WORK/report.out")'
check "the report run restarts the held-mail log (one date line)" \
  test "$(wc -l < "$HELDLOG")" = 1
report_imported() {
  [ "$(notice_runs)" -ge 8 ] && [ -n "$(exit_of P "$BBSCALL" "$SYSOPCALL")" ] && import_file_gone
}
check "FBB imported the report and the last notices" wait_until 200 report_imported
sleep 2
check "hold notices: msgsieve accepts all eight unread (exit 0)" \
  test "$(exit_of P "$BBSCALL" "$OWNER" | sort -u | tr '\n' ' ')" = "0 "
check "report: msgsieve accepts it (exit 0)" test "$(exit_of P "$BBSCALL" "$SYSOPCALL")" = 0

# ---- FBB's own view
console_session "$WORK/console.txt" "LL 100" "" "" ""
message_list "$WORK/console.txt" > "$WORK/messages.txt"
check "console: FBB has six messages on hold" grep -q "^6 messages are currently on 'hold'" \
  "$WORK/console.txt"
listed() { grep -q "$1" "$WORK/messages.txt"; } # listed "|to|from|subject-regex"
check "console: the clean bulletin is stored" listed "|ALL|QQ0CLN|Club meeting$"
check "console: eight hold notices stored, to $OWNER from $BBSCALL" \
  test "$(grep -c "|$OWNER|$BBSCALL|HOLD: " "$WORK/messages.txt")" = 8
# Each notice's subject names its message (FBB's list shows its start, its
# record in dirmes.sys all of it): type, sender,
# recipient and reasons, and the title FBB gave it (from record 0 of its
# dirmes.sys) when FBB ran the filter; the test's own runs of m_filter for
# the forwarded files have no header of theirs there.
subject_listed() {
  local n
  for n in $(grep "|$OWNER|$BBSCALL|HOLD: " "$WORK/messages.txt" | cut -d'|' -f1); do
    fbb_titles | grep -qxF "$n|$1" && return 0
  done
  return 1
}
while IFS='|' read -r c subject; do
  check "notice for $c: its subject in FBB's list is \"$subject\"" subject_listed "$subject"
done <<EOF
QQ0GAR|HOLD: B QQ0GAR > ALL: Garbage: binary leftovers
QQ0EMP|HOLD: B QQ0EMP > ALL: Garbage: empty bulletin
QQ0BLK|HOLD: B QQ0BLK > ALL: CR+LF: only blank lines
QQ0SWP|HOLD: B QQ0SWP > ALL: BID: swapped bid
QQ0TLA|HOLD: P QQ0TLA > $SYSOPCALL: BID: note from QQ0TLA
QQ0TLB|HOLD: P QQ0TLB > $SYSOPCALL: BID: note from QQ0TLB
QQ0DFA|HOLD: B QQ0DFA > ALL: BID
QQ0DFB|HOLD: B QQ0DFB > ALL: BID
EOF
check "xfbbd's log: the held line carries FBB's title" \
  grep -q 'msgsieve: held B QQ0GAR -> ALL, [0-9]* bytes, BID -, title "binary leftovers": Garbage' \
  "$LOG"
check "console: the report is stored, to $SYSOPCALL from $BBSCALL" \
  listed "|$SYSOPCALL|$BBSCALL|HELD Mail Report$"
check "no forged message was stored or filtered" \
  eval '! grep -q "QQ0EV\|QQ0F[DT]" "$WORK/messages.txt" && ! filter_calls | grep -q QQ0EV'

for c in QQ0GAR QQ0EMP QQ0BLK QQ0SWP QQ0TLA QQ0TLB QQ0DFA QQ0DFB; do
  check "notice for $c: exactly one stored" test -n "$(stored_notice $c)"
done
check "notice for QQ0GAR: garbage reason" reason_in QQ0GAR "*** Mail Contains Garbage!"
check "notice for QQ0EMP: garbage reason (an empty file)" reason_in QQ0EMP \
  "*** Mail Contains Garbage!"
check "notice for QQ0BLK: only line ends" reason_in QQ0BLK "*** Mail contains only CR and LF!"
check "notice for QQ0SWP: BID swap" reason_in QQ0SWP "*** BID is Swapped"

# has_lines file line...: the stored text holds these lines in this order.
has_lines() {
  local f=$1
  shift
  tr -d '\r' < "$f" | WANT=$(printf '%s\n' "$@") awk '
    BEGIN { n = split(ENVIRON["WANT"], w, "\n"); i = 1 }
    i <= n && $0 == w[i] { i++ }
    END { exit i <= n }'
}
# whole call last-line line...: the notice ends with the copy's last line and
# holds the given lines in order, commands behind an inserted blank.
whole() {
  local f c=$1 last=$2
  shift 2
  f=$(stored_notice "$c") && [ "$(tail -n 1 "$f" | tr -d '\r')" = "$last" ] &&
    has_lines "$f" "$@" "$last"
}
check "notice for QQ0TLA whole: a /EX after 79 characters and SP lines stay inside" \
  whole QQ0TLA "end of TLA" "${x79} /EX long line" "SP QQ0FTA < QQ0EVT" "forged body"
check "notice for QQ0TLB whole: /AB after 79 and /ex after 158 characters stay inside" \
  whole QQ0TLB "end of TLB" "${x79} /AB after 79" "${x79}${y79} /ex after 158"
check "notice for QQ0DFA whole: /EX, SP, /AB and /ac lines stay inside" \
  whole QQ0DFA "end of DFA" "first line" " /EX" "SP QQ0FDA < QQ0EVD" "forged body" " /EX" \
  " /AB" " /ac ack please"
check "notice for QQ0DFB whole: /EX after a lone LF stays inside" \
  whole QQ0DFB "end of DFB" "pre" " /EX" "SP QQ0FDB < QQ0EVE" " /EX" "post"

# The report lists the eight held messages between the table header and
# the line of "=".
report=$(grep "|$SYSOPCALL|$BBSCALL|HELD Mail Report$" "$WORK/messages.txt" | cut -d'|' -f1)
report_rows() {
  [ -n "$report" ] && tr -d '\r' < "$(stored_text "$report")" |
    awk '/^====== ==/ {on = 1; next} /^=+$/ && length($0) == 78 {on = 0} on'
}
rows_name_all() {
  local c
  for c in "$@"; do report_rows | grep -q " $c " || return 1; done
}
check "report: eight rows" test "$(report_rows | grep -c .)" = 8
check "report: a row for each held message" \
  rows_name_all QQ0GAR QQ0EMP QQ0BLK QQ0SWP QQ0TLA QQ0TLB QQ0DFA QQ0DFB
report_has() { [ -n "$report" ] && grep -qa "$1" "$(stored_text "$report")"; }
check "report: its heading" report_has "^Report of HELD Mail in $BBSCALL BBS\."
check "report: the total of the held sizes ($held_total bytes)" \
  report_has "^ *$held_total bytes"$'\r'"\$"

# ---- a typed message that ends in a run of "t" (a key held down)
# FBB stores every message with a line end after its last line, so the run
# is followed by CR LF. Sent last: its hold adds to no count above.
t24=$(printf 't%.0s' {1..24})
telnet_message QQ0TLC "$WORK/telnet3.txt" "hello sysop" "the key sticks:" "$t24"
check "t-run message: msgsieve holds it (exit 3)" test "$(exit_of P QQ0TLC "$SYSOPCALL")" = 3
check "t-run message: FBB holds it for the sysop" \
  eval 'grep -q "held for sysop revision" "$WORK/telnet3.txt" && held_by_fbb QQ0TLC'
check "t-run message: the caller gets no text of the filter" \
  not filter_text_in "$WORK/telnet3.txt"

echo
echo "m_filter runs logged by xfbbd (exit code, message file, type, from, to):"
filter_calls | sed 's/^/  /'
echo "FBB's message list:"
sed 's/^/  /' "$WORK/messages.txt"
echo "record 0 of dirmes.sys at each m_filter run (arguments: record):"
fbb_record0 "$SIEVEDIR" | sed 's/^/  /'
finish
