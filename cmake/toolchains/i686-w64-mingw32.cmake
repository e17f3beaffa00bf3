# SPDX-License-Identifier: BSD-3-Clause
# 32-bit Windows (the .dll modules), tested under wine:
#   cmake -S . -B build-win32 --toolchain cmake/toolchains/i686-w64-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(POTABLE_MINGW i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
# SSE2 arithmetic in plain doubles, never x87 (host/platform.h checks).  A
# Windows caller keeps the stack 4-byte aligned only: realign where SSE
# needs 16.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
