# Shell helpers shared by tools/check-install.sh, tools/build-deb.sh and
# tools/test-cross.sh; sourced, not run. The caller sets `me` to its name.

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Installs those of the named Debian packages that are missing (needs root).
install_missing() {
  local missing=() p
  for p in "$@"; do have_pkg "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "$me: installing ${missing[*]}"
  [ "$(id -u)" = 0 ] || { echo "$me: need root to install ${missing[*]}" >&2; exit 2; }
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "${missing[@]}" >/dev/null ||
    { apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null; } ||
    { echo "$me: could not install ${missing[*]} with apt-get" >&2; exit 2; }
}

# check <description> <command...>: counts a pass or a failure.
pass=0
fail=0
check() {
  local what=$1
  shift
  if "$@"; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL: $what" >&2
  fi
}

# Prints the closing count and gives the exit status.
finish() {
  echo "$me: $pass passed, $fail failed"
  [ "$fail" = 0 ]
}

# The project's version, which the banner and --version must show.
msgsieve_version=$(bash "$(dirname "${BASH_SOURCE[0]}")/project-version.sh")

# True when the file holds msgsieve's usage banner line (CR LF ended) with the
# project's version.
has_banner() { grep -q "^MSGSIEVE v${msgsieve_version//./\\.} .*"$'\r$' "$1"; }
