#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# The Octave package end to end: make the tarball, install it into a
# temporary prefix, load it, read every function's help and run its
# self-tests and demo there, then uninstall.
#   check_package.sh <module list>   (the build's potable_modules.txt)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
list=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tarball=$(bash "$root/scripts/package.sh" "$work" | tail -n 1)
# pkg install runs make with nproc ("overridable") jobs
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-4}
cd "$work"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath ('$here'); check_package ('$tarball', '$work/prefix', '$list', '$root')" </dev/null
