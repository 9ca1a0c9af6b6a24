#!/usr/bin/env bash
# The report's start script, msgsieve-report, run from the source tree in a
# scratch root:
#
#   report_wrapper.sh CMAKE PACKAGING_DIR MSGSIEVE
#
# CMAKE configures packaging/msgsieve-report.in (and the service) the way the
# install does, with a scratch settings file, a built-in FBB directory of the
# scratch root and, for the program, a stand-in that prints the user it runs
# as and its FBB directory (and, once, the real MSGSIEVE). Every case runs
# the script with an empty environment, as the timer and cron start it, both
# started by root and by nobody (setpriv), and compares its exit status, the
# stand-in's line and standard error.
#
# owner:    the FBB directory is a link of root's to nobody's directory: the
#           report runs as nobody in the resolved directory, never as root.
# refused:  with a directory, a MSGSIEVE.CFG or a directory on their way that
#           a user other than root may change, no run as root, with or
#           without MSGSIEVE_USER=root; the sticky /tmp passes.
# settings: `export`, blanks before and after, quotes are taken as a shell
#           takes them; every other line is named on standard error, left
#           out, and nothing in it runs.
# real:     the real program behind a linked FBB directory leaves every file
#           of it nobody's.
# service:  the service gives up a report run that does not end.
# Needs root (chown, setpriv); exits 77 (skipped) without it.
set -uo pipefail

[ $# = 3 ] || { echo "usage: report_wrapper.sh CMAKE PACKAGING_DIR MSGSIEVE" >&2; exit 2; }
cmake=$1
packaging=$2
msgsieve=$3
[ "$(id -u)" = 0 ] || { echo "report_wrapper.sh: needs root (chown, setpriv); skipped"; exit 77; }
nobody_uid=$(id -u nobody)

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

root=$(mktemp -d)
chmod 755 "$root"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/etc/default" "$root/sbin" "$root/libexec"
defaults=$root/etc/default/msgsieve

# configure NAME PROGRAM: packaging/NAME.in as $root/libexec/NAME.
configure() {
  "$cmake" -DIN="$packaging/$1.in" -DOUT="$root/libexec/$1" -DMSGSIEVE_DEFAULTS_FILE="$defaults" \
    -DMSGSIEVE_SBIN="$2" -DMSGSIEVE_FBB_DIR="$root/builtin" -DMSGSIEVE_LIBEXEC="$root/libexec" \
    -P "$(dirname "$0")/configure.cmake" || exit 2
  chmod 755 "$root/libexec/$1"
}
cat >"$root/sbin/msgsieve" <<'EOF'
#!/bin/sh
echo "uid=$(id -u) dir=$MSGSIEVE_FBB_DIR args=$*"
EOF
chmod 755 "$root/sbin/msgsieve"
configure msgsieve-report "$root/sbin/msgsieve"
configure msgsieve-report.service "$root/sbin/msgsieve"
script=$root/libexec/msgsieve-report

# dir PATH OWNER MODE: a directory with a MSGSIEVE.CFG of the same owner.
dir() {
  mkdir -p "$1"
  : >"$1/MSGSIEVE.CFG"
  chown "$2" "$1" "$1/MSGSIEVE.CFG"
  chmod "$3" "$1"
}
dir "$root/builtin" nobody 755
mkdir "$root/data"
dir "$root/data/fbb" nobody 755
ln -s data/fbb "$root/fbb"                   # the board's data moved, linked back
ln -s "$root/fbb" "$root/fbb2"               # a link to the link
dir "$root/rootfbb" root 755                 # root's own board
dir "$root/groupw" root 775
dir "$root/otherw" root 757
dir "$root/stickyw" root 1777
ln -s groupw "$root/groupw-link"
dir "$root/cfgw" root 755
chmod 666 "$root/cfgw/MSGSIEVE.CFG"
dir "$root/cfgnobody" root 755
chown nobody "$root/cfgnobody/MSGSIEVE.CFG"
mkdir -m 777 "$root/open"
dir "$root/open/fbb" root 755                # under a directory anyone may write
dir "$root/cfglink" root 755                 # its configuration in such a directory
: >"$root/open/MSGSIEVE.CFG"
ln -sf "$root/open/MSGSIEVE.CFG" "$root/cfglink/MSGSIEVE.CFG"
dir "$root/nocfg" root 755                   # no configuration, and no one but root may put one
rm "$root/nocfg/MSGSIEVE.CFG"
mkdir -m 1777 "$root/sticky"                 # like /tmp
dir "$root/sticky/fbb" root 755
dir "$root/sticky/nobodys" nobody 755
dir "$root/sticky/nobodys/fbb" root 755      # in a directory of nobody's

# run AS LINE...: the settings file of the lines, then the script started by
# AS (root or nobody) with an empty environment; sets rc, out and err.
run() {
  local as=$1
  shift
  printf '%s\n' "$@" >"$defaults"
  local start=()
  [ "$as" = root ] || start=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  "${start[@]}" env -i "$script" >"$root/out" 2>"$root/err"
  rc=$?
  out=$(cat "$root/out")
  err=$(cat "$root/err")
}

# ran AS UID DIR LINE...: the report ran as UID in DIR, and the script wrote
# nothing to standard error.
ran() {
  local as=$1 uid=$2 dir=$3
  shift 3
  run "$as" "$@"
  local want="uid=$uid dir=$dir args=/REPORT"
  [ "$rc" = 0 ] && [ "$out" = "$want" ] && [ -z "$err" ] ||
    fail "$as, $(printf '[%s] ' "$@"): exit $rc, '$out', stderr '$err'; want '$want'"
}

# refused AS PATTERN LINE...: the script ends non-zero with one line on
# standard error that matches PATTERN, and the report did not run.
refused() {
  local as=$1 pattern=$2
  shift 2
  run "$as" "$@"
  [ "$rc" != 0 ] && [ -z "$out" ] && [ "$(wc -l <<<"$err")" = 1 ] && [[ $err =~ $pattern ]] ||
    fail "$as, $(printf '[%s] ' "$@"): exit $rc, '$out', stderr '$err'; want a refusal like '$pattern'"
}

# --- owner
data=$root/data/fbb
for as in root nobody; do
  ran $as "$nobody_uid" "$data" "MSGSIEVE_FBB_DIR=$root/fbb"
  ran $as "$nobody_uid" "$data" "MSGSIEVE_FBB_DIR=$root/fbb2" 'MSGSIEVE_USER='
  ran $as "$nobody_uid" "$data" "MSGSIEVE_FBB_DIR=$root/fbb/"
  ran $as "$nobody_uid" "$root/builtin"
  ran $as "$nobody_uid" "$root/groupw" "MSGSIEVE_FBB_DIR=$root/groupw" 'MSGSIEVE_USER=nobody'
done
ran root 0 "$root/rootfbb" "MSGSIEVE_FBB_DIR=$root/rootfbb"
ran root 0 "$root/rootfbb" "MSGSIEVE_FBB_DIR=$root/rootfbb" 'MSGSIEVE_USER=root'
ran root 0 "$root/sticky/fbb" "MSGSIEVE_FBB_DIR=$root/sticky/fbb"
ran root 0 "$root/nocfg" "MSGSIEVE_FBB_DIR=$root/nocfg"
refused nobody '^msgsieve-report: run this as root or as root$' "MSGSIEVE_FBB_DIR=$root/rootfbb"

# --- refused
no_user='^msgsieve-report: not running the report as root: .*set MSGSIEVE_USER in '
as_root='^msgsieve-report: not running the report as root \(MSGSIEVE_USER in '
for as in root nobody; do
  while read -r fbb why; do
    refused $as "$no_user.*" "MSGSIEVE_FBB_DIR=$root/$fbb"
    [[ $err == *"($root/$why"* ]] || fail "$as, $fbb: the refusal names no $root/$why: '$err'"
    refused $as "$as_root.*" "MSGSIEVE_FBB_DIR=$root/$fbb" 'MSGSIEVE_USER=root'
  done <<EOF
groupw groupw may be written by its group or others (mode 775)
otherw otherw may be written by its group or others (mode 757)
stickyw stickyw may be written by its group or others (mode 1777)
groupw-link groupw may be written
cfgw cfgw/MSGSIEVE.CFG may be written by its group or others (mode 666)
cfgnobody cfgnobody/MSGSIEVE.CFG belongs to nobody
open/fbb open may be written by its group or others (mode 777)
cfglink open may be written
sticky/nobodys/fbb sticky/nobodys belongs to nobody
EOF
  refused $as "$as_root.*$data belongs to nobody" "MSGSIEVE_FBB_DIR=$root/fbb" 'export MSGSIEVE_USER=root'
done

# --- settings
for as in root nobody; do
  # Taken as a shell takes them.
  while IFS= read -r line; do
    ran $as "$nobody_uid" "$data" "${line//@D@/$root/fbb}"
  done <<'EOF'
export MSGSIEVE_FBB_DIR=@D@
   MSGSIEVE_FBB_DIR=@D@
MSGSIEVE_FBB_DIR=@D@ 	 
	export 	 MSGSIEVE_FBB_DIR='@D@'	
  export MSGSIEVE_FBB_DIR="@D@"  
EOF
  ran $as "$nobody_uid" "$data" '# MSGSIEVE_FBB_DIR=/nowhere' '   # MSGSIEVE_FBB_DIR=/nowhere' '' $'\t ' \
    "MSGSIEVE_FBB_DIR=$root/fbb"
  ran $as "$nobody_uid" "$data" 'MSGSIEVE_FBB_DIR=/nowhere' "export MSGSIEVE_FBB_DIR=$root/fbb"
  ran $as "$nobody_uid" "$root/builtin" "MSGSIEVE_FBB_DIR=''" 'MSGSIEVE_USER=""'
  ran $as "$nobody_uid" "$root/rootfbb" "MSGSIEVE_FBB_DIR=$root/rootfbb" ' export MSGSIEVE_USER=nobody '
  ran $as "$nobody_uid" "$root/rootfbb" "MSGSIEVE_FBB_DIR=$root/rootfbb" "MSGSIEVE_USER='nobody'"

  # Not taken: named on standard error, left out, and the run goes on. Each
  # case: the line number, the directory the run then uses, the lines.
  while IFS='|' read -r n dir lines; do
    lines=${lines//@D@/$root/fbb}
    lines=${lines//@R@/$root}
    lines=${lines//@CR@/$'\r'}
    IFS=$'\n' read -r -d '' -a lines <<<"${lines//;;/$'\n'}"
    rm -f "$root/ran"
    run $as "${lines[@]}"
    want_dir=${dir//@B@/$root/builtin}
    want_dir=${want_dir//@DATA@/$data}
    want="uid=$nobody_uid dir=$want_dir args=/REPORT"
    [ "$rc" = 0 ] && [ "$out" = "$want" ] && [ "$(wc -l <<<"$err")" = 1 ] &&
      [[ $err == "msgsieve-report: $defaults:$n: "*", ignored" ]] && [ ! -e "$root/ran" ] ||
      fail "$as, $(printf '[%s] ' "${lines[@]}"): exit $rc, '$out', stderr '$err'; want '$want' and line $n named"
  done <<'EOF'
1|@B@|MSGSIEVE_FBB_DIR = @D@
1|@B@|MSGSIEVE_FBB_DIR =@D@
1|@B@|MSGSIEVE_FBB_DIR= @D@
1|@DATA@|FOO=bar;;MSGSIEVE_FBB_DIR=@D@
2|@DATA@|MSGSIEVE_FBB_DIR=@D@;;MSGSIEVE_USER=$(touch @R@/ran)
2|@DATA@|MSGSIEVE_FBB_DIR=@D@;;MSGSIEVE_USER=`touch @R@/ran`
1|@B@|MSGSIEVE_FBB_DIR=@D@;touch @R@/ran
1|@B@|MSGSIEVE_FBB_DIR=@D@ && touch @R@/ran
1|@B@|MSGSIEVE_FBB_DIR="@D@"$(touch @R@/ran)
1|@B@|MSGSIEVE_FBB_DIR="@D@
1|@B@|MSGSIEVE_FBB_DIR='@D@' # the board
1|@B@|MSGSIEVE_FBB_DIR=@D@@CR@
1|@B@|MSGSIEVE_FBB_DIR="$HOME"
1|@B@|MSGSIEVE_FBB_DIR=~nobody
3|@DATA@|# the board;;MSGSIEVE_FBB_DIR=@D@;;export
1|@B@|export MSGSIEVE_FBB_DIR
1|@B@|export  MSGSIEVE_FBB_DIR = @D@
1|@B@|exportMSGSIEVE_FBB_DIR=@D@
1|@B@|MSGSIEVE-FBB-DIR=@D@
EOF
done

# --- real: the program itself behind a link; it writes the report into the
# import file and restarts the log, and all of it stays nobody's.
crlf() { sed 's/$/\r/'; }
mkdir "$root/real" "$root/bin"
cp "$msgsieve" "$root/bin/msgsieve"
configure msgsieve-report "$root/bin/msgsieve"
real=$root/real/fbb
mkdir "$real"
printf '%s\n' QQ0BBB "$real/mail.in" OFF QQ0SYS HELDMAIL REPORT | crlf >"$real/MSGSIEVE.CFG"
{
  echo '0000-00-00, 00.00.00'
  printf '%s\n' 101 B ' ' 1000 ALL '' QQ9ZZZ '' '' Garbage
} | crlf >"$real/HELDLOG.REP"
chown -R nobody "$real"
ln -s real/fbb "$root/real-link"
printf 'MSGSIEVE_FBB_DIR=%s\n' "$root/real-link" >"$defaults"
env -i "$script" >"$root/out" 2>"$root/err"
rc=$?
[ "$rc" = 0 ] && [ ! -s "$root/out" ] && [ ! -s "$root/err" ] || fail "real: exit $rc, '$(cat "$root/out" "$root/err")'"
grep -q -a 'HELD Mail Report' "$real/mail.in" 2>/dev/null || fail "real: no report in the import file"
[ "$(wc -l <"$real/HELDLOG.REP")" = 1 ] || fail "real: the log was not restarted"
[ -z "$(find "$real" ! -user nobody)" ] || fail "real: files not nobody's: $(find "$real" ! -user nobody)"

# --- service: a report run that does not end is stopped, so the timer's
# next start is not held up by it.
timeout=$(sed -n 's/^TimeoutStartSec=//p' "$root/libexec/msgsieve-report.service")
[[ $timeout =~ ^[0-9]+$ ]] && [ "$timeout" -ge 90 ] && [ "$timeout" -le 600 ] ||
  fail "service: TimeoutStartSec='$timeout', want 90 to 600 s (the report's own waits come to 60 s)"

[ "$failures" = 0 ] && echo "report_wrapper.sh: all cases pass" && exit 0
echo "report_wrapper.sh: $failures failed"
exit 1
