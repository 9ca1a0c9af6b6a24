#!/usr/bin/env bash
# Cross-builds msgsieve for arm64 (64-bit Raspberry Pi) and runs its unit and
# end-to-end tests there, under qemu-user:
#   1. installs Debian's g++-aarch64-linux-gnu and qemu-user-static when
#      missing (as root);
#   2. builds GoogleTest for arm64 from the sources in /usr/src/googletest
#      into build/arm64-googletest (once; the preset arm64 finds it there);
#   3. builds the preset arm64 and checks that the filter is an arm64 program;
#   4. runs `ctest --preset arm64` (labels unit and e2e): GoogleTest programs
#      through the toolchain's emulator, the end-to-end cases through
#      build/arm64/msgsieve-qemu, which starts the arm64 filter under qemu.
# No binfmt_misc registration is needed or made.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
sysroot=/usr/aarch64-linux-gnu

me=test-arm64
. tools/check-lib.sh

bash tools/install-deps.sh --build
install_missing g++-aarch64-linux-gnu qemu-user-static googletest file
qemu=$(command -v qemu-aarch64-static) || { echo "test-arm64: qemu-aarch64-static is missing" >&2; exit 2; }
jobs=$(nproc)

gtest=build/arm64-googletest
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "test-arm64: building GoogleTest for arm64"
  cmake -S /usr/src/googletest -B "$gtest/build" \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$top/$gtest/install" >/dev/null
  cmake --build "$gtest/build" -j "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
file -L build/arm64/msgsieve | grep -q 'ARM aarch64' ||
  { echo "test-arm64: build/arm64/msgsieve is no arm64 program: $(file -L build/arm64/msgsieve)" >&2; exit 1; }

cat >build/arm64/msgsieve-qemu <<EOF
#!/bin/sh
# Starts the arm64 msgsieve under qemu-user (written by tools/test-arm64.sh).
exec "$qemu" -L "$sysroot" "$top/build/arm64/msgsieve" "\$@"
EOF
chmod +x build/arm64/msgsieve-qemu

ctest --preset arm64 -j "$jobs"
