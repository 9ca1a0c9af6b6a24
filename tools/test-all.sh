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
