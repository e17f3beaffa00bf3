#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# The Octave package end to end: make the tarball, install it into a
# temporary prefix with package lists of its own (a potable the user has
# installed, local or global, is neither seen nor touched), load it, read
# every function's help and run its self-tests and demo there, then
# uninstall.  A compiler or linker warning printed by the install fails
# the test.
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
  "addpath ('$here'); check_package ('$tarball', '$work/prefix', '$list', '$root')" </dev/null 2>&1 |
  tee "$work/octave.log"
# A diagnostic of the compiler or linker names its file ("x.cpp:36:20: warning:",
# "ld: warning:"); Octave's own warnings start the line.
if grep -E '^[^ ]+: (warning|error): ' "$work/octave.log" >/dev/null; then
  echo "check_package: the install printed compiler warnings:" >&2
  grep -E '^[^ ]+: (warning|error): ' "$work/octave.log" >&2
  exit 1
fi
