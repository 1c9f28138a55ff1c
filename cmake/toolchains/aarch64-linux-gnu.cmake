# Cross-builds for 64-bit Arm Linux with Debian's cross toolchain
# (g++-aarch64-linux-gnu, libc6-dev-arm64-cross). Built executables run
# through user-mode QEMU against the target's libraries, so CTest and
# gtest_discover_tests work as on a native build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VEMO_TARGET_TRIPLE aarch64-linux-gnu)
set(VEMO_TARGET_ROOT /usr/${VEMO_TARGET_TRIPLE})

# GCC by default; clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
# takes the target triple and uses the same cross libraries and linker.
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${VEMO_TARGET_TRIPLE}-gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${VEMO_TARGET_TRIPLE}-g++)
endif()
set(CMAKE_C_COMPILER_TARGET ${VEMO_TARGET_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VEMO_TARGET_TRIPLE})

# Debian's cross compiler already knows its headers and libraries under
# /usr/aarch64-linux-gnu; a --sysroot would point it at a usr/ that is not
# there. The root only steers find_* away from the host's x86-64 packages.
set(CMAKE_FIND_ROOT_PATH ${VEMO_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user installs qemu-aarch64, qemu-user-static qemu-aarch64-static.
find_program(VEMO_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VEMO_QEMU_AARCH64} -L ${VEMO_TARGET_ROOT})
