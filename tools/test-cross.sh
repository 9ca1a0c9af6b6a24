#!/usr/bin/env bash
# Cross-builds msgsieve for a Raspberry Pi and runs its unit and end-to-end
# tests there, under qemu-user:
#   tools/test-cross.sh arm64   64-bit Raspberry Pi OS (g++-aarch64-linux-gnu)
#   tools/test-cross.sh armhf   32-bit Raspberry Pi OS (g++-arm-linux-gnueabihf)
# Steps:
#   1. installs Debian's cross compiler and qemu-user-static when missing (as
#      root);
#   2. builds GoogleTest for the target from the sources in /usr/src/googletest
#      into build/ARCH-googletest (once; the preset ARCH finds it there);
#   3. builds the filter and the unit tests with the preset ARCH (the fault
#      and stress tests run on this machine only) and checks that the filter
#      is a program for the target;
#   4. runs `ctest --preset ARCH` (labels unit and e2e): GoogleTest programs
#      through the toolchain's emulator, the end-to-end cases through
#      build/ARCH/msgsieve-qemu, which starts the filter under qemu.
# No binfmt_misc registration is needed or made.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

arch=${1:-}
case "$arch" in
  arm64) triple=aarch64-linux-gnu qemu_name=qemu-aarch64-static elf='ARM aarch64' ;;
  armhf) triple=arm-linux-gnueabihf qemu_name=qemu-arm-static elf='32-bit LSB .*ARM, EABI5' ;;
  *) echo "usage: tools/test-cross.sh arm64|armhf" >&2; exit 2 ;;
esac
sysroot=/usr/$triple

me=test-cross
. tools/check-lib.sh

bash tools/install-deps.sh --build
install_missing "g++-$triple" qemu-user-static googletest file
qemu=$(command -v "$qemu_name") || { echo "$me: $qemu_name is missing" >&2; exit 2; }
jobs=$(nproc)

gtest=build/$arch-googletest
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "$me: building GoogleTest for $arch"
  cmake -S /usr/src/googletest -B "$gtest/build" \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$triple.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$top/$gtest/install" >/dev/null
  cmake --build "$gtest/build" -j "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

cmake --preset "$arch" >/dev/null
cmake --build --preset "$arch" -j "$jobs" --target msgsieve msgsieve_unit_tests
file -L "build/$arch/msgsieve" | grep -q "$elf" ||
  { echo "$me: build/$arch/msgsieve is no $arch program: $(file -L "build/$arch/msgsieve")" >&2; exit 1; }

cat >"build/$arch/msgsieve-qemu" <<EOS
#!/bin/sh
# Starts the $arch msgsieve under qemu-user (written by tools/test-cross.sh).
exec "$qemu" -L "$sysroot" "$top/build/$arch/msgsieve" "\$@"
EOS
chmod +x "build/$arch/msgsieve-qemu"

ctest --preset "$arch" -j "$jobs"
