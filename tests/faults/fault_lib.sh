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
