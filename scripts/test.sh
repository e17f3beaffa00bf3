#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Builds and runs every test: the C++ suites and the GNU Octave suites, the
# C++ suites again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the C++ suites of the 32-bit Linux, 32-bit Windows and 64-bit Windows
# builds (the Windows ones under wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
# what every build below needs, in one install (as root; otherwise it says what to install)
bash "$root/scripts/deps.sh" native linux32 win32 win64
bash "$root/scripts/build.sh"

echo "== sanitized build (build-asan)"
# The flattened Lambert W loops exceed GCC's variable-tracking limit under
# the sanitizers, and it compiles them a second time without: up to 1.7
# times as long for the longest compiles (test_omega, the omega modules),
# for nothing.  Line tables and variables stay in the debug info.
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOTABLE_SANITIZE=ON \
  -DPOTABLE_BENCH=OFF -DCMAKE_CXX_FLAGS="-fno-var-tracking-assignments" >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure

echo "== tests (build)"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure

# the other targets, after the native build whose Lambert W results they match
for target in linux32 win32 win64; do
  bash "$root/scripts/cross.sh" "$target"
done
