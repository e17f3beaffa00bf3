# SPDX-License-Identifier: BSD-3-Clause
# Shared by the two Windows toolchain files: mingw-w64's -posix compilers
# (GoogleTest does not build with the win32-threads flavour), windres, and
# wine to run the tests (cmake/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${POTABLE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${POTABLE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${POTABLE_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${POTABLE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh)
