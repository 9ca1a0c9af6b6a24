# Toolchain for the arm64 build (64-bit Raspberry Pi and other arm64 Linux
# machines), cross-compiled with Debian's g++-aarch64-linux-gnu. Programs
# built for the target run under qemu-user: CTest and the test discovery of
# GoogleTest start them through CMAKE_CROSSCOMPILING_EMULATOR, with the
# target's libraries taken from the cross toolchain's sysroot.
# tools/test-arm64.sh installs the toolchain and qemu, and builds GoogleTest
# for the target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(MSGSIEVE_TARGET_TRIPLE aarch64-linux-gnu)
set(MSGSIEVE_TARGET_SYSROOT /usr/${MSGSIEVE_TARGET_TRIPLE})
set(CMAKE_C_COMPILER ${MSGSIEVE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MSGSIEVE_TARGET_TRIPLE}-g++)

# Libraries, headers and packages come from the target's tree only; programs
# (gzip, qemu) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH ${MSGSIEVE_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MSGSIEVE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(MSGSIEVE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSIEVE_QEMU_AARCH64} -L ${MSGSIEVE_TARGET_SYSROOT})
endif()
