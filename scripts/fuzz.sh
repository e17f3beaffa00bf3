#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Coverage-guided fuzzing of every module through the loader (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer):  bash scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOTABLE_FUZZ=ON -DPOTABLE_OCTAVE=OFF -DPOTABLE_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_modules
mkdir -p "$root/build-fuzz/corpus"
"$root/build-fuzz/tests/fuzz/fuzz_modules" -max_total_time="$seconds" -max_len=2048 \
  -print_final_stats=1 "$root/build-fuzz/corpus"
