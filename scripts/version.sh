#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Prints the toolbox's version, which CMakeLists.txt's project() holds and
# everything else (the package, its DESCRIPTION, the function reference, the
# NEWS check) reads from there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(potable VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "version.sh: no version in CMakeLists.txt" >&2; exit 1; }
echo "$version"
