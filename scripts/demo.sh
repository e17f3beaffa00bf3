#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Builds everything, then runs the demo of the toolbox in GNU Octave.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
cd "$root/examples"
octave-cli --no-history --norc --quiet --eval "addpath('$root/build/octave'); potable_demo"
