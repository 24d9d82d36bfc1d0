# SPDX-License-Identifier: Apache-2.0
# Cross-builds Windows programs with Debian's mingw-w64 compilers and runs
# them under Wine. The -posix compilers are the ones whose standard library
# has std::thread and std::future (the win32 thread model lacks them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEMBRILL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEMBRILL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMBRILL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMBRILL_MINGW}-windres)

# Libraries and headers come from the mingw sysroot only: nothing of the
# host's /usr/include may reach a Windows build.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEMBRILL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthreads linked in: each test program runs
# without any DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# add_test runs every test program through Wine.
find_program(ZEMBRILL_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEMBRILL_WINE})
