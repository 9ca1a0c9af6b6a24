#!/usr/bin/env bash
# run_fbb_forward_test.sh - msgsieve as the filter of a board that a partner
# board forwards bulletins to, both the real Linux FBB daemon (xfbbd).
#
# Usage (as root): run_fbb_forward_test.sh path/to/msgsieve plain|compressed|mbl
#   FBB_TEST_KEEP=1 keeps the scratch directory (it is always kept when a
#   check fails).
#
# In a private network and process namespace it builds two scratch FBB
# boards: A (QQ0BBS), whose m_filter is msgsieve, installed as the sysop
# guide says, and its partner B (QQ0FWD), which forwards to A in one mode:
#   plain       FBB's forwarding protocol, messages as plain text (N 1)
#   compressed  FBB's forwarding protocol, compressed (B1; no N line)
#   mbl         as a user would send them, with SB commands (N 0)
# B takes three bulletins from its import file: a clean one, one whose R:
# lines carry two different BIDs and one of 20 % garbage. B connects to A
# through a relay that records the forwarding session, and the test checks
#   - that A's filter accepts the clean bulletin, which A stores, and holds
#     the other two, which A keeps on hold;
#   - that the hold notices msgsieve appends to A's import file become
#     messages on A, one per held bulletin, with its reason;
#   - that the session ends cleanly: FBB sends the filter's standard output
#     to the connection the message came in on, where B takes it for a
#     protocol error, sends its "*** Protocol error" line back to A and drops
#     the session; so the record holds no text of the filter and no such
#     line, the session ends with B's last word (FQ; in MBL, F>), and B
#     marks the three bulletins as forwarded to A.
# A takes in its import file about once a minute: a run takes about one
# minute, four at most. Prints "N passed, N failed"; exits 0 when all
# passed, 77 when it cannot run here (not root), 1 otherwise.

set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fbb_sandbox.sh
. "$here/fbb_sandbox.sh"

if [ "${FBB_TEST_IN_NETNS:-}" != 1 ]; then
  case ${2:-} in
  plain | compressed | mbl) ;;
  *)
    echo "usage: $0 path/to/msgsieve plain|compressed|mbl" >&2
    exit 2
    ;;
  esac
  FBB_PACKAGES="fbb python3" FBB_TOOLS=python3 \
    fbb_enter_namespaces run_fbb_forward_test "$0" "$1" "$2"
fi

# ---- inside the namespaces
MSGSIEVE=$1
MODE=$2
case $MODE in
plain) NLINE="N 1" TAG=P ;;
compressed) NLINE="" TAG=C ;;
mbl) NLINE="N 0" TAG=M ;;
esac
fbb_loopback_only || exit 1
WORK=$(mktemp -d /tmp/msgsieve-fwd.XXXXXX) || exit 1
ACALL=QQ0BBS
BCALL=QQ0FWD
BPASS=fwdpass     # B's password on A
RELAY_PORT=6310   # B connects here; the relay passes the session on to A
SESSION=$WORK/session.txt
OWNER=QQ0AAA      # receives the hold notices, with a copy of the message
SIEVEDIR=$WORK/a/msgsieve
board_a() { fbb_board "$WORK/a" "$ACALL" 6300 3286; }
board_b() { fbb_board "$WORK/b" "$BCALL" 6301 3287; }
relay_pid=
stop_relay() {
  [ -n "$relay_pid" ] || return 0
  kill "$relay_pid" 2>/dev/null
  wait "$relay_pid" 2>/dev/null
  relay_pid=
}
trap 'fbb_stop_all; stop_relay' EXIT

# ---- board A, with msgsieve as its m_filter and an account for B
board_a
check "A: scratch FBB installation" fbb_make_installation "$BCALL"
check "A: msgsieve installed as FBB's m_filter" \
  fbb_install_msgsieve "$MSGSIEVE" "$SIEVEDIR" "$OWNER"
# A knows B as a partner; it has nothing to forward to it.
cat > "$ETC/forward.sys" <<EOF
A $BCALL
P A
C C $BCALL 127.0.0.1 6301
V $ACALL\$W
B $BCALL
F $BCALL
-----------
EOF
check "A: xfbbd -i accepts the configuration" fbb_initialise
check "A: an account for B, a BBS" fbb_add_partner_account "$BCALL" "$BPASS"

# ---- board B: forwards everything to A, through the relay
board_b
check "B: scratch FBB installation" fbb_make_installation "$ACALL"
cat > "$ETC/forward.sys" <<EOF
A $ACALL
P A
C C $ACALL 127.0.0.1 $RELAY_PORT
V $BCALL\$W$BPASS\$W
$NLINE
B $ACALL
F $ACALL
G EU
G ALL
G WW
-----------
EOF
check "B: xfbbd -i accepts the configuration" fbb_initialise

# The bulletins, in B's import file before B starts. R: lines at the head of
# an imported text stay its header: B sends its own R: line, then these.
day=$(date -u -d '1 day ago' +%y%m%d)
rline() { # rline call bid: an R: header line from call with this BID
  printf 'R:%s/0930Z @:%s.TST.EU $:%s\n' "$day" "$1" "$2"
}
# garbage: eight lines of which every fifth character is a byte from 0xE4
# to 0xFE (FBB's telnet would take 0xFF for a command).
garbage() {
  local line="The quick brown fox jumps over the lazy dog again " i j
  for ((i = 0; i < 8; i++)); do
    for ((j = 0; j < ${#line}; j++)); do
      if ((j % 5 == 4)); then
        printf "\\$(printf %o $((0xE4 + (i * 7 + j) % 27)))"
      else
        printf %s "${line:j:1}"
      fi
    done
    printf '\n'
  done
}
{
  printf 'Club meeting on Friday at eight.\nAll welcome.\n73 de QQ0CLN\n' |
    import_message "SB ALL @ EU < QQ0CLN \$ ${TAG}1_QQ0CLN" "Club meeting $MODE"
  { rline QQ9ZZZ "${TAG}2_QQ9ZZZ"; rline QQ0CCC "${TAG}2_QQ9YYY"
    printf '\nBulletin whose R: lines carry two BIDs.\n73\n'; } |
    import_message "SB ALL @ EU < QQ0SWP \$ ${TAG}2_QQ9ZZZ" "Swapped BID $MODE"
  garbage | import_message "SB ALL @ EU < QQ0GAR \$ ${TAG}3_QQ0GAR" "Garbage $MODE"
}
[ "$fail" = 0 ] || finish

# ---- the forward
timeout -k 5 900 python3 "$here/relay.py" "$RELAY_PORT" 6300 "$SESSION" &
relay_pid=$!
board_a
check "A is running" fbb_start
board_b
check "B is running" fbb_start
[ "$fail" = 0 ] || finish
check "B took in the three bulletins" wait_until 150 import_file_gone
console_session "$WORK/b-forward.txt" "FW $ACALL"

board_a
bulletins_filtered() {
  [ -n "$(exit_of B QQ0CLN ALL)" ] && [ -n "$(exit_of B QQ0SWP ALL)" ] &&
    [ -n "$(exit_of B QQ0GAR ALL)" ]
}
check "A ran its filter on the three bulletins" wait_until 120 bulletins_filtered
session_over() { grep -q '^[<>] closed' "$SESSION"; }
check "the forwarding session ended" wait_until 60 session_over
noticed() { [ "$(notice_runs)" -ge 2 ] && import_file_gone; }
check "A took in the hold notices" wait_until 200 noticed
sleep 2

# ---- what A made of the bulletins
# How B offers a bulletin, and the file A's filter then reads (shown, and
# as a pattern): the text as received, or the stored message that A has
# decoded and numbered already.
temp='binmail/temp\.[0-9]{2}'
case $MODE in
plain) offer='^FB B QQ0CLN EU ALL ' file=binmail/temp.NN file_re=$temp ;;
compressed)
  offer='^FA B QQ0CLN EU ALL ' file=mail/mailD/m_NNNNNN.mes file_re='mail/mail[0-9]/m_[0-9]{6}\.mes'
  ;;
mbl) offer='^SB ALL @ EU < QQ0CLN ' file=binmail/temp.NN file_re=$temp ;;
esac
b_sent() { tr '\r' '\n' < "$SESSION.out" | grep -qa "$1"; } # b_sent regex: B sent such a line
check "B offered the bulletins in $MODE mode" b_sent "$offer"
check "A's filter read each bulletin from $file" \
  test "$(filter_calls | grep -Ec "^[0-9]+ $VAR/$file_re B QQ0(CLN|SWP|GAR) ALL 0\$")" = 3
check "clean bulletin: msgsieve accepts it (exit 0)" test "$(exit_of B QQ0CLN ALL)" = 0
check "swapped BIDs: msgsieve holds the bulletin (exit 3)" test "$(exit_of B QQ0SWP ALL)" = 3
check "garbage: msgsieve holds the bulletin (exit 3)" test "$(exit_of B QQ0GAR ALL)" = 3

console_session "$WORK/console.txt" "LL 20" "" ""
message_list "$WORK/console.txt" > "$WORK/messages.txt"
listed() { grep -q "$1" "$WORK/messages.txt"; } # listed "|to|from|subject-regex"
check "A stores the clean bulletin" listed "|ALL|QQ0CLN|Club meeting $MODE\$"
check "A keeps two bulletins on hold" grep -q "^2 messages are currently on 'hold'" \
  "$WORK/console.txt"
for c in QQ0SWP QQ0GAR; do
  check "bulletin from $c: held by A (*.hld), not stored" \
    eval 'held_by_fbb $c && ! listed "|ALL|$c|"'
done
check "A stores two hold notices, to $OWNER from $ACALL" \
  test "$(grep -c "|$OWNER|$ACALL|HOLD: " "$WORK/messages.txt")" = 2
# The notice's subject names the held bulletin (its record in A's
# dirmes.sys; the list cuts it short), with the title
# that A gave it (record 0 of A's dirmes.sys while the filter ran).
subject_listed() {
  local n
  for n in $(grep "|$OWNER|$ACALL|HOLD: " "$WORK/messages.txt" | cut -d'|' -f1); do
    fbb_titles | grep -qxF "$n|$1" && return 0
  done
  return 1
}
check "notice for QQ0SWP: its subject names it with its title" \
  subject_listed "HOLD: B QQ0SWP > ALL: BID: Swapped BID $MODE"
check "notice for QQ0GAR: its subject names it with its title" \
  subject_listed "HOLD: B QQ0GAR > ALL: Garbage: Garbage $MODE"
check "notice for QQ0SWP: BID swap" reason_in QQ0SWP "*** BID is Swapped"
check "notice for QQ0GAR: garbage reason" reason_in QQ0GAR "*** Mail Contains Garbage!"

# ---- the session, and what B made of it
case $MODE in # B's last line in a session that ended well
plain | compressed) last=FQ ;; # A has nothing for B (FF), B quits
mbl) last='F>' ;;              # B hands over; A has nothing and hangs up
esac
check "A sent B no text of its filter" not filter_text_in "$SESSION.in"
check "B sent A no protocol error" not b_sent "Protocol error"
# B's last bytes, less line ends (a compressed text before FQ ends in none).
ends_with() { [ "$(tail -c 4 "$1" | tr -d '\r\n' | tail -c ${#2})" = "$2" ]; }
check "the session ended with B's $last" ends_with "$SESSION.out" "$last"
board_b
console_session "$WORK/b-console.txt" "LL 10" "" ""
message_list "$WORK/b-console.txt" > "$WORK/b-messages.txt"
check "B marks the three bulletins as forwarded (status F)" \
  test "$(grep -cE '^[0-9]+\|BF[A-Z]*\|ALL\|QQ0(CLN|SWP|GAR)\|' "$WORK/b-messages.txt")" = 3

board_a
echo
echo "m_filter runs logged by A (exit code, message file, type, from, to):"
filter_calls | sed 's/^/  /'
echo "A's message list:"
sed 's/^/  /' "$WORK/messages.txt"
echo "record 0 of A's dirmes.sys at each m_filter run (arguments: record):"
fbb_record0 "$SIEVEDIR" | sed 's/^/  /'
echo "B's message list:"
sed 's/^/  /' "$WORK/b-messages.txt"
echo "the forwarding session (> from B, < from A):"
cut -c 1-200 "$SESSION" | sed 's/^/  /'
stop_relay
finish
