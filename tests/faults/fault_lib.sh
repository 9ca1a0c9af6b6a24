# What the fault scripts share: sourced by locks.sh, console.sh and
# report_files.sh. Each sets part (and who, for a run as another user).

crlf() { sed 's/$/\r/'; }

failures=0
fail() {
  echo "FAIL $part${who:+ ($who)}: $*"
  failures=$((failures + 1))
}

# Waits until file $1 exists, at most $2 seconds.
wait_for() {
  local i
  for ((i = 0; i < $2 * 50; i++)); do
    [ -e "$1" ] && return 0
    sleep 0.02
  done
  return 1
}

# Runs every part of parts as the calling user and, when that is root, once
# more as nobody (as holds the command prefix, who the user's name), each in
# a scratch directory dir of its own that is removed after it; then says
# whether all passed (script name $1) and gives that as its status.
run_parts_as_each_user() {
  local users=("$(id -un)")
  [ "$(id -u)" = 0 ] && users+=(nobody)
  for who in "${users[@]}"; do
    as=()
    [ "$who" = nobody ] && [ "$(id -u)" = 0 ] && as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    for part in "${parts[@]}"; do
      penv=()
      "part_$part"
      rm -rf "$dir"
      dir=
    done
  done
  [ "$failures" = 0 ] && echo "$1: all parts passed"
  [ "$failures" = 0 ]
}
