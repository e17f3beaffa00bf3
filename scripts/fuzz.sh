#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Coverage-guided fuzzing of every module through the loader (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer):  bash scripts/fuzz.sh [seconds]
# [target]; the target fuzz_network_read fuzzes the network readers' parser
# alone, from a corpus seeded with the small network files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
target=${2:-fuzz_modules}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOTABLE_FUZZ=ON -DPOTABLE_OCTAVE=OFF -DPOTABLE_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$jobs" --target "$target"
corpus="$root/build-fuzz/corpus"
max_len=2048
if [ "$target" = fuzz_network_read ]; then
  corpus="$root/build-fuzz/corpus-network"
  max_len=16384
  mkdir -p "$corpus"
  # a seed per small file: the format's byte (0 BIF, 1 XMLBIF, 2 NET, 3 UAI), then the file
  networks=${POTABLE_NETWORKS:-$root/../shared/networks}
  for f in "$networks"/bif/{asia,cancer,earthquake,survey,sachs,child}.bif "$networks"/other/bif-old/asia.bif \
           "$networks"/other/net/alarm.net "$networks"/other/xmlbif/alarm.bifxml "$networks"/other/uai/*.uai; do
    [ -f "$f" ] || continue
    case "$f" in *.bif) b='\000' ;; *.bifxml) b='\001' ;; *.net) b='\002' ;; *) b='\003' ;; esac
    { printf "$b"; cat "$f"; } > "$corpus/seed-$(basename "$f")"
  done
fi
mkdir -p "$corpus"
"$root/build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" \
  -print_final_stats=1 "$corpus"
