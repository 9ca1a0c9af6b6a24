#!/usr/bin/env bash
# Installs the Debian packages that building and testing msgsieve need, when
# they are missing. Needs root (or sudo) for apt-get.
#   install-deps.sh             everything the tests need
#   install-deps.sh --build     only what building the program needs
#   install-deps.sh --fuzz      everything the tests need, and clang 14 with
#                               libFuzzer for the fuzz harnesses
set -euo pipefail
build_only=0
[ "${1:-}" = --build ] && build_only=1

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd make || need+=(make)
# The default preset configures the unit tests too.
have_pkg libgtest-dev || need+=(libgtest-dev)
if [ "$build_only" = 0 ]; then
  # The integration tests run the real FBB daemon.
  { [ -x /usr/sbin/xfbbd ] && [ -x /usr/sbin/xfbbC ]; } || need+=(fbb)
  # The forwarding tests record each session with a small relay in Python.
  have_pkg python3 || need+=(python3)
  # The bad-input stress test measures the peak memory of runs with GNU time.
  [ -x /usr/bin/time ] || need+=(time)
fi
# install-deps.sh --fuzz: also clang 14 with libFuzzer, for the preset fuzz
# and fuzz/run.sh; nothing else needs them.
if [ "${1:-}" = --fuzz ]; then
  have_cmd clang++-14 || need+=(clang-14)
  have_pkg libclang-rt-14-dev || need+=(libclang-rt-14-dev)
fi

[ ${#need[@]} -eq 0 ] && exit 0
echo "install-deps: installing ${need[*]}"
SUDO=
if [ "$(id -u)" != 0 ]; then
  have_cmd sudo || { echo "install-deps: need root to install ${need[*]}" >&2; exit 1; }
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || echo "install-deps: apt-get update failed; trying the install anyway" >&2
$SUDO apt-get install -y -qq "${need[@]}" >/dev/null || {
  echo "install-deps: could not install ${need[*]} with apt-get" >&2
  exit 1
}
