# Toolchain for the armhf build (32-bit Raspberry Pi OS on a Raspberry Pi 2 or
# later, and other ARMv7 Linux machines with hardware floating point),
# cross-compiled with Debian's g++-arm-linux-gnueabihf; the rest is in
# cross-toolchain.cmake. Debian's armhf code needs an ARMv7 processor, so the
# ARMv6 boards (Raspberry Pi 1 and Zero) cannot run it.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MSGSIEVE_TARGET_TRIPLE arm-linux-gnueabihf)
set(MSGSIEVE_DEB_ARCH armhf)
set(MSGSIEVE_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)

# 64-bit file offsets and time, as on the 64-bit targets: readdir() then
# takes the 64-bit directory offsets of a 64-bit kernel (a 32-bit build
# without them fails on such directories, under qemu-user for one), and the
# dates of the held-mail log go past 2038.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
