#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Configures and builds everything into build/: libmexhost, the modules for
# the embedded host (build/modules) and for GNU Octave (build/octave), the
# tests and the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DPOTABLE_REQUIRE_OCTAVE=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
