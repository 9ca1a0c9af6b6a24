# shellcheck shell=bash
# fbb_sandbox.sh - throw-away Linux FBB installations for the integration
# tests. Sourced by run_fbb_test.sh (one board) and run_fbb_forward_test.sh
# (two boards forwarding to each other).
#
# fbb_enter_namespaces re-runs the test in a private network and process
# namespace. Inside it, fbb_board names the board the other functions work
# on: everything a board reads or writes lies under its directory: etc/
# (fbb.conf, which FBBCONF names), var/ (data, mail, the import file),
# lib/filter/ (fdir, where m_filter runs) and xfbbd.log.

SYSOPCALL=${SYSOPCALL:-QQ0SYS}
SYSOPPASS=${SYSOPPASS:-fbbtest}

# fbb_enter_namespaces name script msgsieve [argument...]: outside the
# namespaces, checks that the test can run here: root, the Debian packages
# in FBB_PACKAGES (default: fbb), which it installs when missing, and the
# tools the tests use. Then it runs script again inside a private network and
# PID namespace with the full path of msgsieve and the arguments: a PID
# namespace too, so that when the test is killed, its daemons go with it.
# Exits 77 when not run as root.
fbb_enter_namespaces() {
  local me=$1 script=$2 bin=$3 t
  shift 3
  if [ "$(id -u)" != 0 ]; then
    echo "$me: skipped: needs root (network namespace, FBB package)"
    exit 77
  fi
  # shellcheck source=../../tools/check-lib.sh
  . "$(dirname "${BASH_SOURCE[0]}")/../../tools/check-lib.sh"
  # shellcheck disable=SC2086
  install_missing ${FBB_PACKAGES:-fbb}
  for t in unshare ip timeout stdbuf awk sed /usr/sbin/xfbbd /usr/sbin/xfbbC ${FBB_TOOLS:-}; do
    command -v "$t" > /dev/null ||
      { echo "$me: needs $t (bash tools/install-deps.sh installs it)" >&2; exit 1; }
  done
  [ -x "$bin" ] || { echo "$me: $bin is not an executable" >&2; exit 1; }
  bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
  script=$(cd "$(dirname "$script")" && pwd)/$(basename "$script")
  exec unshare --net --pid --fork --kill-child \
    env FBB_TEST_IN_NETNS=1 bash "$script" "$bin" "$@"
}

# Inside the namespaces: brings up loopback and makes sure nothing else is
# there, so the boards are reachable from nowhere else.
fbb_loopback_only() {
  ip link set lo up || { echo "fbb_sandbox: cannot bring up loopback" >&2; return 1; }
  if [ "$(ip -o link show | grep -vc ': lo:')" != 0 ]; then
    echo "fbb_sandbox: the namespace has interfaces besides loopback" >&2
    return 1
  fi
}

# check "what" command...: counts and prints a pass or a failure. finish
# prints the closing count, stops the boards and removes WORK, which it keeps
# when a check failed or FBB_TEST_KEEP=1; it exits 0 when all passed.
pass=0
fail=0
ok() { pass=$((pass + 1)); echo "PASS: $*"; }
bad() { fail=$((fail + 1)); echo "FAIL: $*"; }
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}
not() { ! "$@"; } # check "what" not command...
finish() {
  echo
  echo "$pass passed, $fail failed"
  fbb_stop_all
  if [ "$fail" = 0 ] && [ "$pass" -gt 0 ] && [ "${FBB_TEST_KEEP:-}" != 1 ]; then
    rm -rf "$WORK"
  else
    echo "scratch directory kept: $WORK"
  fi
  [ "$fail" = 0 ] && [ "$pass" -gt 0 ]
  exit
}

# fbb_board dir call telnet-port console-port: the board the functions below
# work on, laid out under dir, its telnet port and sysop console on
# 127.0.0.1.
declare -gA fbb_pids=() # the daemon of each board that runs, by directory
fbb_board() {
  BOARD=$1
  BBSCALL=$2
  TELNET_PORT=$3
  CONSOLE_PORT=$4
  ETC=$BOARD/etc
  VAR=$BOARD/var
  FDIR=$BOARD/lib/filter
  MAILDIR=$VAR/mail
  MAILIN=$MAILDIR/mail.in
  IMPORT_LOCK=$MAILDIR/mail.lck
  LOG=$BOARD/xfbbd.log
  export FBBCONF=$ETC/fbb.conf
  fbb_pid=${fbb_pids[$BOARD]:-}
}

# fbb_make_installation [partner]: lays out the board: FBB's shipped
# language and system files, a configuration with the import file at MAILIN,
# one telnet port on 127.0.0.1 whose unregistered callers may leave a
# message to the sysop, and the sysop's console password. No reject rules,
# so every hold comes from the filter, and no forward partners unless one is
# named: then it is listed in bbs.sys (FBB forwards only to a BBS listed
# there) and the telnet port goes without the flag R, with which FBB refuses
# a partner's SID. The caller writes forward.sys.
fbb_make_installation() {
  local n f partner=${1:-} mode=TUYR
  mkdir -p "$ETC" "$VAR"/{oldmail,log,sat,wp,docs,fbbdos/yapp,fbbdos/readonly} \
    "$FDIR" "$BOARD"/lib/{server,pg,tool} || return 1
  for n in 0 1 2 3 4 5 6 7 8 9; do
    mkdir -p "$MAILDIR/mail$n" "$VAR/binmail/mail$n" || return 1
  done
  cp -r /etc/ax25/fbb/lang "$ETC/" || return 1
  for f in bbs.sys cron.sys langue.sys redist.sys swapp.sys themes.sys; do
    cp "/etc/ax25/fbb/$f" "$ETC/" || return 1
  done
  if [ -n "$partner" ]; then
    mode=TUY
    sed -i "s/^02 *\$/02 $partner/" "$ETC/bbs.sys" && grep -q "^02 $partner\$" "$ETC/bbs.sys" ||
      return 1
  fi
  cat > "$ETC/fbb.conf" <<EOF
version = FBB7.0.11
callsign = $BBSCALL.TST.EU
ssid = 0
qraloc = JN03QL
city = Testcity
name = Tester
sysop = $SYSOPCALL
config = $ETC
data = $VAR
messages = $MAILDIR
compressed = $VAR/binmail
fbbdos = *,*,$VAR/fbbdos,*,*,*,*,*
yapp = $VAR/fbbdos/yapp
docs = $VAR/docs
import = $MAILIN
pg = $BOARD/lib/pg
fdir = $FDIR
sdir = $BOARD/lib/server
tdir = $BOARD/lib/tool
askinfo = NO
EOF
  cat > "$ETC/port.sys" <<EOF
1 1
#Com Interface Address   Port
1    9         127.0.0.1 $TELNET_PORT
#TNC NbCh Com MultCh Pacln Maxfr NbFwd MxBloc M/P-Fwd Mode Freq
0    0    0   0      0     0     0     0      00/01   ----  File-fwd.
1    4    1   0      250   2     1     10     00/60   $mode  Telnet
EOF
  printf 'nopassword\n%s 63 1023 %s\n' "$SYSOPCALL" "$SYSOPPASS" > "$ETC/passwd.sys"
  echo "# no forward partners" > "$ETC/forward.sys"
  echo "# no rules" > "$ETC/reject.sys"
  echo "$VAR/fbbdos/readonly" > "$ETC/protect.sys"
}

# fbb_install_msgsieve msgsieve dir owner: installs msgsieve as the board's
# m_filter the way the sysop guide has it for a directory of its own: a
# small sh script that exports MSGSIEVE_FBB_DIR (FBB runs m_filter through
# /bin/sh with its own environment) and runs msgsieve, and a configuration in
# dir. The hold notices go to owner, whose mail msgsieve accepts unread; the
# report goes to the sysop, so FBB's filter judges it like any other mail.
fbb_install_msgsieve() {
  local bin=$1 dir=$2 owner=$3
  # msgsieve cuts its import path to 50 characters.
  if [ ${#MAILIN} -gt 50 ]; then
    echo "fbb_sandbox: import path $MAILIN is longer than 50 characters" >&2
    return 1
  fi
  mkdir -p "$dir" || return 1
  mkdir -p "$dir/record0" || return 1
  cat > "$FDIR/m_filter" <<EOF
#!/bin/sh
# FBB runs its filter with its own environment: name msgsieve's FBB directory.
MSGSIEVE_FBB_DIR='$dir'
export MSGSIEVE_FBB_DIR
# The test's recorder: record 0 of FBB's dirmes.sys as it stands for this
# call, with the call's arguments (fbb_record0 reads them).
r='$dir/record0/'\$(date +%s%N)
head -c 222 '$VAR/dirmes.sys' > "\$r.bin" 2>/dev/null
printf '%s\\n' "\$*" > "\$r.args"
exec '$bin' "\$@"
EOF
  chmod 755 "$FDIR/m_filter" &&
    printf '%s\r\n' "# msgsieve for the FBB integration test" "$BBSCALL" "$MAILIN" OFF \
      "$owner" HELDMAIL - "$SYSOPCALL" - REPORT > "$dir/MSGSIEVE.CFG"
}

# fbb_record0 dir: every record 0 of dirmes.sys that the recorder in front
# of the filter copied, one line each: the call's arguments, then the record
# as FBB 7.0.11 on 64-bit Linux lays it out (type byte, number, sender,
# recipient, BID, title).
fbb_record0() {
  local f bin
  for f in "$1"/record0/*.args; do
    [ -e "$f" ] || continue
    bin=${f%.args}.bin
    printf '%s: ' "$(cat "$f")"
    if [ "$(stat -c %s "$bin" 2>/dev/null)" != 222 ]; then
      echo "no record 0"
      continue
    fi
    text() { dd if="$bin" bs=1 skip="$1" count="$2" 2>/dev/null | tr '\000' '\n' | head -n 1; }
    printf 'type %d, number %d, from "%s", to "%s", BID "%s", title "%s"\n' \
      "$(od -An -tu1 -j0 -N1 "$bin")" "$(od -An -td8 -j2 -N8 "$bin")" "$(text 74 7)" \
      "$(text 81 7)" "$(text 88 13)" "$(text 101 61)"
  done
}

# fbb_titles: "number|title" for every message record of the board's
# dirmes.sys (FBB 7.0.11 on 64-bit Linux: 222 bytes a record, record 0 the
# header of the message last filtered), whole: FBB's list cuts titles short.
fbb_titles() {
  local f=$VAR/dirmes.sys size i
  size=$(stat -c %s "$f" 2>/dev/null) || return 1
  for ((i = 222; i + 222 <= size; i += 222)); do
    printf '%d|%s\n' "$(od -An -td8 -j$((i + 2)) -N8 "$f")" \
      "$(dd if="$f" bs=1 skip=$((i + 101)) count=61 2>/dev/null | tr '\000' '\n' | head -n 1)"
  done
}

# The first run of xfbbd creates its data files, asking Y/N for each; it
# ends with 2 when the configuration is accepted.
fbb_initialise() {
  yes Y 2>/dev/null | timeout 120 /usr/sbin/xfbbd -i > "$BOARD/init.log" 2>&1
  [ "${PIPESTATUS[1]}" = 2 ]
}

# fbb_add_partner_account call password: gives a partner BBS an account on
# the board, as the console command EU would: a user record of FBB 7.0.11
# on 64-bit Linux (380 bytes: the call at 0, the flags at 104, lines per
# page at 108, the name at 141, the home BBS at 290, the password at 358)
# with the flags BBS, modem (telnet) and paging, appended to inf.sys. Only
# while the board is stopped.
fbb_add_partner_account() {
  local call=$1 password=$2 rec=$BOARD/partner.rec inf=$VAR/inf.sys size
  size=$(stat -c %s "$inf" 2>/dev/null) || size=0
  [ $((size % 380)) = 0 ] || { echo "fbb_sandbox: $inf is not made of user records" >&2; return 1; }
  head -c 380 /dev/zero > "$rec" || return 1
  put_bytes "$rec" 0 %s "$call" && put_bytes "$rec" 104 '\260' && put_bytes "$rec" 108 '\024' &&
    put_bytes "$rec" 141 %s Partner && put_bytes "$rec" 290 %s "$call" &&
    put_bytes "$rec" 358 %s "$password" && cat "$rec" >> "$inf" && rm -f "$rec"
}
# put_bytes file offset format [argument]: overwrites file at offset with
# what printf makes of format and argument.
put_bytes() {
  # shellcheck disable=SC2059
  printf "$3" "${4:-}" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# Starts the board's daemon with its console socket on and -v, which logs
# every filter command and exit code. It runs without MSGSIEVE_FBB_DIR in its
# environment, so only m_filter itself can name msgsieve's directory, and
# under a time cap so that it cannot outlive the test.
fbb_start() {
  env -u MSGSIEVE_FBB_DIR timeout -k 5 900 stdbuf -oL -eL /usr/sbin/xfbbd -v -p "$CONSOLE_PORT" \
    < /dev/null > "$LOG" 2>&1 &
  fbb_pid=$!
  fbb_pids[$BOARD]=$fbb_pid
  wait_until 30 grep -q "xfbbd ready and running" "$LOG"
}

fbb_stop() {
  [ -n "$fbb_pid" ] || return 0
  if kill -0 "$fbb_pid" 2>/dev/null; then
    kill -TERM "$fbb_pid" 2>/dev/null
    wait_until 10 fbb_gone
    kill -KILL "$fbb_pid" 2>/dev/null
  fi
  wait "$fbb_pid" 2>/dev/null
  fbb_pid=
  fbb_pids[$BOARD]=
}

# Stops every board's daemon; the board chosen last stays chosen.
fbb_stop_all() {
  local keep=${BOARD:-} b
  for b in "${!fbb_pids[@]}"; do
    fbb_pid=${fbb_pids[$b]}
    BOARD=$b
    fbb_stop
  done
  BOARD=$keep
  fbb_pid=${fbb_pids[$keep]:-}
}
fbb_gone() { ! kill -0 "$fbb_pid" 2>/dev/null; }

# wait_until SECONDS command...: polls once a second until command succeeds.
wait_until() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 1
  done
  "$@"
}

# Runs a command while holding FBB's import lock, as every writer of the
# import file other than a filter that FBB is waiting for must.
with_import_lock() {
  wait_until 30 take_import_lock || {
    echo "fbb_sandbox: $IMPORT_LOCK stays locked" >&2
    return 1
  }
  "$@"
  local rc=$?
  rm -f "$IMPORT_LOCK"
  return "$rc"
}
take_import_lock() { (set -C; : > "$IMPORT_LOCK") 2>/dev/null; }

# import_message "send line" "title" < body: appends one message to the
# import file, every line ended by CR LF. Call it under with_import_lock.
import_message() {
  {
    printf '%s\r\n%s\r\n' "$1" "$2"
    LC_ALL=C sed 's/$/\r/'
    printf '/EX\r\n'
  } >> "$MAILIN"
}

import_file_gone() { [ ! -e "$MAILIN" ]; }

# telnet_session transcript line...: connects to the telnet port, waits for
# the login prompt, sends each line ended by CR and reads until FBB closes
# the connection (the last line should be "B").
telnet_session() {
  local out=$1
  shift
  : > "$out"
  ( # a write after FBB hung up must not end the test
    trap '' PIPE
    exec 3<> "/dev/tcp/127.0.0.1/$TELNET_PORT" || exit 1
    timeout 60 cat <&3 > "$out" &
    reader=$!
    wait_until 20 grep -q "Callsign" "$out"
    for l in "$@"; do
      printf '%s\r' "$l" >&3
      sleep 0.3
    done
    wait "$reader"
  )
}

# console_session transcript command...: the sysop console through xfbbC.
# Empty commands answer the pager's "ENTER = continue" prompts.
console_session() {
  local out=$1 c
  shift
  {
    sleep 3
    for c in "$@"; do
      printf '%s\n' "$c"
      sleep 1
    done
    printf 'B\n'
    sleep 2
  } | timeout 60 /usr/sbin/xfbbC -r -c -h 127.0.0.1 -p "$CONSOLE_PORT" \
    -i "$SYSOPCALL" -w "$SYSOPPASS" > "$out" 2>&1
  return 0
}

# filter_calls: one line per m_filter run that xfbbd logged, as
# "<exit code> <message file> <type> <from> <to> 0".
filter_calls() {
  awk '/Debug: command = \{cd .* ; \.\/m_filter / {
         c = $0; sub(/.*\.\/m_filter /, "", c); sub(/ <\/dev\/null.*/, "", c); next }
       /Debug: exit code = / { if (c != "") print $NF, c; c = "" }' "$LOG"
}

# exit_of type from to: the exit codes of m_filter runs on such messages.
exit_of() {
  filter_calls | awk -v t="$1" -v f="$2" -v r="$3" '$3 == t && $4 == f && $5 == r {print $1}'
}
# notice_runs: how many of msgsieve's hold notices to OWNER (set by the
# caller) FBB has taken in; FBB's filter judges them too.
notice_runs() { exit_of P "$BBSCALL" "$OWNER" | grep -c .; }

# held_by_fbb text: one of the messages FBB keeps on hold holds text.
held_by_fbb() { grep -qla "$1" "$MAILDIR"/*.hld; }

# filter_text_in file: true when file holds text that msgsieve prints: a
# line of its summary table (the header or its rule) or a run-time error.
filter_text_in() { grep -qaE "Mailnr TD Size|====== == ======|Runtime error [0-9]{3} at" "$1"; }

# message_list console-transcript: FBB's message list (console "LL") as
# "number|status|to|from|subject" lines.
message_list() {
  sed 's/^.*Read message # ->//' "$1" |
    awk '/^[0-9]+ +[A-Z$]+ +[0-9]+ / {
           n = $1; st = $2; to = $4; i = 5
           if ($i ~ /^@/) i++
           from = $i; i += 2; s = ""
           for (; i <= NF; i++) s = s (s == "" ? "" : " ") $i
           print n "|" st "|" to "|" from "|" s }'
}

# stored_text number: the path of a stored message's text.
stored_text() { printf '%s/mail%d/m_%06d.mes\n' "$MAILDIR" $(($1 % 10)) "$1"; }

# stored_notice call: the text of the one hold notice to OWNER stored on the
# board whose detail block names this sender, or nothing when there is not
# exactly one. It reads FBB's message list from $WORK/messages.txt.
stored_notice() {
  local n f found=
  for n in $(grep "|$OWNER|$BBSCALL|HOLD: " "$WORK/messages.txt" | cut -d'|' -f1); do
    f=$(stored_text "$n")
    grep -qa "^From\.*: $1"$'\r'"\$" "$f" && found="$found $f"
  done
  [ "$(echo $found | wc -w)" = 1 ] && echo $found
}
# reason_in call text: the hold notice for call holds text.
reason_in() { grep -qaF "$2" "$(stored_notice "$1")"; }
