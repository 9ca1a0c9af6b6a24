# Shared part of the cross toolchains for the Raspberry Pi and other ARM Linux
# machines (aarch64-linux-gnu.cmake for arm64, arm-linux-gnueabihf.cmake for
# armhf), built with Debian's cross compilers. The including file sets
#   CMAKE_SYSTEM_PROCESSOR   the target processor,
#   MSGSIEVE_TARGET_TRIPLE   the GNU triple, the cross compiler's prefix,
#   MSGSIEVE_DEB_ARCH        the Debian architecture of the package,
#   MSGSIEVE_QEMU_NAME       the qemu-user program for the target.
# Programs built for the target run under qemu-user: CTest and the test
# discovery of GoogleTest start them through CMAKE_CROSSCOMPILING_EMULATOR,
# with the target's libraries taken from the cross toolchain's sysroot.
# tools/test-cross.sh installs the toolchain and qemu, and builds GoogleTest
# for the target.
set(CMAKE_SYSTEM_NAME Linux)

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

find_program(MSGSIEVE_QEMU NAMES ${MSGSIEVE_QEMU_NAME}-static ${MSGSIEVE_QEMU_NAME})
if(MSGSIEVE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MSGSIEVE_QEMU} -L ${MSGSIEVE_TARGET_SYSROOT})
endif()
