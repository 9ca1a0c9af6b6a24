# shellcheck shell=bash
# fbb_sandbox.sh - a throw-away Linux FBB installation for the integration test.
# Sourced by run_fbb_test.sh, inside its private network namespace.
#
# The caller sets WORK (an empty scratch directory) and may set BBSCALL,
# SYSOPCALL, SYSOPPASS before sourcing. Everything FBB reads or writes lies
# under WORK: etc/ (fbb.conf, which FBBCONF names), var/ (data, mail, the
# import file), lib/filter/ (fdir, where m_filter runs) and xfbbd.log.

BBSCALL=${BBSCALL:-QQ0BBS}
SYSOPCALL=${SYSOPCALL:-QQ0SYS}
SYSOPPASS=${SYSOPPASS:-fbbtest}
TELNET_PORT=6300
CONSOLE_PORT=3286

ETC=$WORK/etc
VAR=$WORK/var
FDIR=$WORK/lib/filter
MAILDIR=$VAR/mail
MAILIN=$MAILDIR/mail.in
IMPORT_LOCK=$MAILDIR/mail.lck
LOG=$WORK/xfbbd.log
export FBBCONF=$ETC/fbb.conf

fbb_pid=

# Lays out the installation: FBB's shipped language and system files, a
# configuration with the import file at MAILIN, one telnet port on
# 127.0.0.1 whose unregistered callers may leave a message to the sysop, and
# the sysop's console password. No forward partners and no reject rules, so
# every hold comes from the filter.
fbb_make_installation() {
  local n f
  mkdir -p "$ETC" "$VAR"/{oldmail,log,sat,wp,docs,fbbdos/yapp,fbbdos/readonly} \
    "$FDIR" "$WORK"/lib/{server,pg,tool} || return 1
  for n in 0 1 2 3 4 5 6 7 8 9; do
    mkdir -p "$MAILDIR/mail$n" "$VAR/binmail/mail$n" || return 1
  done
  cp -r /etc/ax25/fbb/lang "$ETC/" || return 1
  for f in bbs.sys cron.sys langue.sys redist.sys swapp.sys themes.sys; do
    cp "/etc/ax25/fbb/$f" "$ETC/" || return 1
  done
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
pg = $WORK/lib/pg
fdir = $FDIR
sdir = $WORK/lib/server
tdir = $WORK/lib/tool
askinfo = NO
EOF
  cat > "$ETC/port.sys" <<EOF
1 1
#Com Interface Address   Port
1    9         127.0.0.1 $TELNET_PORT
#TNC NbCh Com MultCh Pacln Maxfr NbFwd MxBloc M/P-Fwd Mode Freq
0    0    0   0      0     0     0     0      00/01   ----  File-fwd.
1    4    1   0      250   2     1     10     00/60   TUYR  Telnet
EOF
  printf 'nopassword\n%s 63 1023 %s\n' "$SYSOPCALL" "$SYSOPPASS" > "$ETC/passwd.sys"
  echo "# no forward partners" > "$ETC/forward.sys"
  echo "# no rules" > "$ETC/reject.sys"
  echo "$VAR/fbbdos/readonly" > "$ETC/protect.sys"
}

# The first run of xfbbd creates its data files, asking Y/N for each; it
# ends with 2 when the configuration is accepted.
fbb_initialise() {
  yes Y 2>/dev/null | timeout 120 /usr/sbin/xfbbd -i > "$WORK/init.log" 2>&1
  [ "${PIPESTATUS[1]}" = 2 ]
}

# Starts the daemon with its console socket on and -v, which logs every
# filter command and exit code. It runs without MSGSIEVE_FBB_DIR in its
# environment, so only m_filter itself can name msgsieve's directory, and
# under a time cap so that it cannot outlive the test.
fbb_start() {
  env -u MSGSIEVE_FBB_DIR timeout -k 5 900 stdbuf -oL -eL /usr/sbin/xfbbd -v \
    < /dev/null > "$LOG" 2>&1 &
  fbb_pid=$!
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

# message_list console-transcript: FBB's message list (console "LL") as
# "number|status|to|from|subject" lines.
message_list() {
  sed 's/^.*Read message # ->//' "$1" |
    awk '/^[0-9]+ +[A-Z]+ +[0-9]+ / {
           n = $1; st = $2; to = $4; i = 5
           if ($i ~ /^@/) i++
           from = $i; i += 2; s = ""
           for (; i <= NF; i++) s = s (s == "" ? "" : " ") $i
           print n "|" st "|" to "|" from "|" s }'
}

# stored_text number: the path of a stored message's text.
stored_text() { printf '%s/mail%d/m_%06d.mes\n' "$MAILDIR" $(($1 % 10)) "$1"; }
