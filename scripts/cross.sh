#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Builds one of the other targets into build-<target>/ and runs its tests:
#   bash scripts/cross.sh linux32   # 32-bit Linux:   build-linux32/modules/*.mexglx
#   bash scripts/cross.sh win32     # 32-bit Windows: build-win32/modules/*.dll (tests under wine)
#   bash scripts/cross.sh win64     # 64-bit Windows: build-win64/modules/*.mexw64 (tests under wine)
# The Lambert W results are compared bit for bit with the native build's
# when it has run its tests (build/omega_bits.txt, from scripts/test.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?"which target: linux32, win32 or win64"}
case "$target" in
  linux32) toolchain=i686-linux ;;
  win32) toolchain=i686-w64-mingw32 ;;
  win64) toolchain=x86_64-w64-mingw32 ;;
  *) echo "unknown target $target (linux32, win32, win64)" >&2; exit 2 ;;
esac
bash "$root/scripts/deps.sh" "$target"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build="$root/build-$target"
reference=""
[ -f "$root/build/omega_bits.txt" ] && reference="$root/build/omega_bits.txt"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  --toolchain "$root/cmake/toolchains/$toolchain.cmake" \
  -DPOTABLE_OMEGA_BITS_REFERENCE="$reference" >/dev/null
cmake --build "$build" -j "$jobs"
echo "== tests ($target)"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
