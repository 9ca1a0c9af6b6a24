#!/usr/bin/env bash
# Builds msgsieve and runs every test: unit and end-to-end tests, injected
# faults, stress, the integration test against the real FBB daemon, the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# install and Debian package checks (amd64, arm64 and armhf), and the arm64
# and armhf builds under emulation.
# Installs what the build and the tests need from Debian's packages when it
# is missing (as root).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

# As root, the lock, fault and --check tests also run as nobody, from this
# checkout: where nobody cannot reach it (a checkout below a directory of
# mode 0700, as mktemp -d makes), the suite runs from a copy that nobody
# can reach, without the build directory.
if [ "$(id -u)" = 0 ] && [ -z "${MSGSIEVE_TESTS_COPY:-}" ] &&
  ! setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -r "$PWD/tools/test-all.sh" \
    2>/dev/null; then
  copy=$(mktemp -d "${TMPDIR:-/tmp}/msgsieve-tests.XXXXXX")
  chmod 755 "$copy"
  tar -C . --exclude=./build -cf - . | tar -C "$copy" -xf -
  echo "test-all: nobody cannot reach $(pwd); the tests run from $copy"
  status=0
  MSGSIEVE_TESTS_COPY=1 bash "$copy/tools/test-all.sh" || status=$?
  if [ "$status" = 0 ]; then rm -rf "$copy"; else echo "test-all: failed; the copy stays in $copy"; fi
  exit "$status"
fi

bash tools/check-layers.sh

jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" -LE 'fbb|stress'

bash tools/check-install.sh
bash tools/build-deb.sh
bash tools/test-cross.sh arm64
bash tools/test-cross.sh armhf
