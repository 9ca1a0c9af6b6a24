# Toolchain for the arm64 build (64-bit Raspberry Pi OS and other arm64 Linux
# machines), cross-compiled with Debian's g++-aarch64-linux-gnu; the rest is
# in cross-toolchain.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MSGSIEVE_TARGET_TRIPLE aarch64-linux-gnu)
set(MSGSIEVE_DEB_ARCH arm64)
set(MSGSIEVE_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
