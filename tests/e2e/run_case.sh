#!/usr/bin/env bash
# Runs one end-to-end case: msgsieve once, in a scratch FBB directory and a
# scratch working directory, then compares its exit code, standard output,
# standard error and every file left in both directories with the case's
# expectation, byte for byte. The case format is described in README.md.
#
#   run_case.sh <msgsieve binary> <case directory>
#
# MSGSIEVE_BIN, when set and not empty, names the binary instead of the first
# argument (to run the suite against an installed copy). MSGSIEVE_E2E_KEEP=1
# keeps the scratch directory for a look afterwards.
set -euo pipefail
export LC_ALL=C

die() {
  printf 'run_case: %s\n' "$*" >&2
  exit 2
}

[ $# -eq 2 ] || die "usage: run_case.sh <msgsieve binary> <case directory>"
bin=${MSGSIEVE_BIN:-$1}
case_dir=$(cd "$2" 2>/dev/null && pwd) || die "no case directory $2"
case "$bin" in
  */*) bin=$(cd "$(dirname "$bin")" 2>/dev/null && pwd)/$(basename "$bin") ;;
  *) bin=$(command -v "$bin") || die "no msgsieve named $bin on the PATH" ;;
esac
[ -x "$bin" ] || die "no executable msgsieve at $bin"
[ -f "$case_dir/expect/exit" ] || die "$case_dir has no expect/exit"
for tool in cmp diff od mktemp date; do
  command -v "$tool" >/dev/null || die "$tool is missing (Debian packages coreutils, diffutils)"
done

# The scratch root always lies in /tmp and has a name of fixed length, so that
# the working directory's path with its slash is exactly 20 characters long:
# @MSG@012345.mes puts 012345 into the characters 21 to 26 of the message
# path, where FBB's message number stands.
root=$(mktemp -d /tmp/mse2e.XXXXXX)
if [ "${MSGSIEVE_E2E_KEEP:-0}" = 1 ]; then
  trap 'printf "run_case: scratch directory kept: %s\n" "$root" >&2' EXIT
else
  trap 'rm -rf "$root"' EXIT
fi
cwd=$root/w
fbb=$root/f
msg=$cwd/
[ ${#msg} -eq 20 ] || die "scratch path $msg is not 20 characters long"
mkdir "$cwd" "$fbb" "$root/out"
[ -d "$case_dir/fbb" ] && cp -R "$case_dir/fbb/." "$fbb/"
[ -d "$case_dir/cwd" ] && cp -R "$case_dir/cwd/." "$cwd/"
user=$(id -un)
# The version the binary must show: the project's, from CMakeLists.txt.
version=$(bash "$(dirname "$0")/../../tools/project-version.sh") || die "no project version"

# Replaces the tokens of a text: @MSG@, @CWD@, @FBB@, @ROOT@, @USER@,
# @VERSION@ and, when given, @NOW@.
subst() {  # file now
  local f=$1 now=${2-}
  local -a e=(-e "s|@MSG@|$msg|g" -e "s|@CWD@|$cwd|g" -e "s|@FBB@|$fbb|g" -e "s|@ROOT@|$root|g"
    -e "s|@USER@|$user|g" -e "s|@VERSION@|$version|g")
  [ -n "$now" ] && e+=(-e "s|@NOW@|$now|g")
  sed "${e[@]}" "$f"
}

# Inputs that name the scratch directories get their tokens replaced.
if [ -f "$case_dir/tokens" ]; then
  while IFS= read -r f; do
    case $f in
      fbb/*) target=$fbb/${f#fbb/} ;;
      cwd/*) target=$cwd/${f#cwd/} ;;
      *) die "tokens: $f is not under fbb/ or cwd/" ;;
    esac
    subst "$target" >"$root/token.tmp"
    cat "$root/token.tmp" >"$target"
  done <"$case_dir/tokens"
  rm -f "$root/token.tmp"
fi

# modes: "MODE fbb/NAME" or "MODE cwd/NAME" a line, applied before the run.
apply_modes() {
  [ -f "$case_dir/modes" ] || return 0
  local mode f
  while read -r mode f; do
    case $f in
      fbb/*) chmod "$mode" "$fbb/${f#fbb/}" ;;
      cwd/*) chmod "$mode" "$cwd/${f#cwd/}" ;;
      *) die "modes: $f is not under fbb/ or cwd/" ;;
    esac
  done <"$case_dir/modes"
}
# user: run as that user, who is given both scratch directories (root
# could read and write everything). A caller who is not root runs the case
# as itself.
run_as=()
if [ -f "$case_dir/user" ] && [ "$(id -u)" = 0 ]; then
  run_user=$(cat "$case_dir/user")
  command -v setpriv >/dev/null || die "setpriv is missing (Debian package util-linux)"
  chmod 711 "$root"
  chown -R "$run_user:" "$cwd" "$fbb" "$root/out"
  run_as=(setpriv --reuid="$run_user" --regid="$(id -g "$run_user")" --clear-groups --)
fi
apply_modes

args=()
[ -f "$case_dir/args" ] && mapfile -t args < <(subst "$case_dir/args")
envs=()
[ -f "$case_dir/env" ] && mapfile -t envs < <(subst "$case_dir/env")

start=$(date +%s)
set +e
(
  cd "$cwd" || exit 2
  for e in "${envs[@]}"; do export "$e"; done
  MSGSIEVE_FBB_DIR=$fbb exec "${run_as[@]}" "$bin" "${args[@]}" </dev/null >"$root/out/stdout" \
    2>"$root/out/stderr"
)
rc=$?
set -e
end=$(date +%s)
printf '%s\n' "$rc" >"$root/out/exit"

# Shows a file's bytes: cat -A for text, od for data holding NUL bytes.
render() {
  if [ ! -f "$1" ]; then
    :
  elif tr -d '\000' <"$1" | cmp -s - "$1"; then
    cat -A "$1"
  else
    od -A d -c "$1"
  fi
}

report=$root/report
compare_file() {  # expected actual label
  cmp -s "$1" "$2" && return 0
  {
    printf '=== %s differs (- expected, + actual)\n' "$3"
    diff -u --label expected --label actual <(render "$1") <(render "$2") || true
  } >>"$report"
  return 1
}

listing() { (cd "$1" && find . -mindepth 1 -printf '%P %y\n' | sort); }

compare_dir() {  # expected actual label
  local ok=0 name
  if ! diff -q <(listing "$1") <(listing "$2") >/dev/null; then
    {
      printf '=== entries of %s differ (- expected, + actual)\n' "$3"
      diff -u --label expected --label actual <(listing "$1") <(listing "$2") || true
    } >>"$report"
    ok=1
  fi
  while IFS= read -r name; do
    [ -f "$1/$name" ] && [ -f "$2/$name" ] || continue
    compare_file "$1/$name" "$2/$name" "$3/$name" || ok=1
  done < <(cd "$1" && find . -type f -printf '%P\n' | sort)
  return $ok
}

# Builds the expectation with @NOW@ as the date line of second s and compares.
check() {  # now
  local x=$root/x now=$1 ok=0 part f
  rm -rf "$x" "$report"
  mkdir -p "$x/fbb" "$x/cwd" "$x/out"
  for part in fbb cwd; do
    [ -d "$case_dir/expect/$part" ] || continue
    cp -R "$case_dir/expect/$part/." "$x/$part/"
    while IFS= read -r f; do
      subst "$case_dir/expect/$part/$f" "$now" >"$x/$part/$f"
    done < <(cd "$case_dir/expect/$part" && find . -type f -printf '%P\n')
  done
  for f in exit stdout stderr; do
    if [ -f "$case_dir/expect/$f" ]; then
      subst "$case_dir/expect/$f" "$now" >"$x/out/$f"
    else
      : >"$x/out/$f"
    fi
  done
  compare_file "$x/out/exit" "$root/out/exit" "exit code" || ok=1
  compare_file "$x/out/stdout" "$root/out/stdout" "standard output" || ok=1
  compare_file "$x/out/stderr" "$root/out/stderr" "standard error" || ok=1
  compare_dir "$x/fbb" "$fbb" "FBB directory" || ok=1
  compare_dir "$x/cwd" "$cwd" "working directory" || ok=1
  return $ok
}

# The report run writes the date line of its start; any second of the run
# will do.
for ((s = start; s <= end; s++)); do
  check "$(date -d "@$s" '+%Y-%m-%d, %H.%M.%S')" && exit 0
done
printf 'case %s failed (binary %s, arguments:' "$(basename "$case_dir")" "$bin"
[ ${#args[@]} -eq 0 ] || printf ' [%s]' "${args[@]}"
printf ')\n'
cat "$report"
exit 1
