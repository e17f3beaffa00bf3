#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Makes the GNU Octave package potable-<version>.tar.gz from this repository:
#   bash scripts/package.sh [outdir]      (default: build/)
# then, in Octave:  pkg install build/potable-<version>.tar.gz; pkg load potable
# The module list is the CMake build's own (potable_modules.txt); the
# version is the CMake project's.  Needs octave-cli, which makes each
# module's docstring from its help M-file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build}" && cd "${1:-$root/build}" && pwd)

version=$(bash "$root/scripts/version.sh")
name=potable-$version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Configuring alone writes the list; nothing is compiled.
cmake -S "$root" -B "$work/cmake" -DPOTABLE_OCTAVE=OFF -DPOTABLE_TESTS=OFF -DPOTABLE_BENCH=OFF >/dev/null
list=$work/cmake/potable_modules.txt
[ -s "$list" ] || { echo "package.sh: the CMake build wrote no module list" >&2; exit 1; }

pkg=$work/$name
mkdir -p "$pkg/src/help"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u +%Y-%m-%d)/" "$root/package/DESCRIPTION.in" >"$pkg/DESCRIPTION"
cp "$root/package/COPYING" "$root/package/INDEX" "$root/package/NEWS" "$pkg/"
cp "$root/package/Makefile" "$pkg/src/Makefile"
cp "$list" "$pkg/src/MODULES"
# the code every module may include, and each module's own source
cp -r "$root/host" "$root/tables" "$root/numeric" "$pkg/src/"
rm -rf "$pkg/src/host/embedded"
while read -r module folder; do
  mkdir -p "$pkg/src/$folder"
  cp "$root/$folder/$module.cpp" "$pkg/src/$folder/"
  [ -f "$root/inst/$module.m" ] || { echo "package.sh: $module has no help file inst/$module.m" >&2; exit 1; }
done <"$list"
for folder in $(cut -d' ' -f2 "$list" | sort -u); do
  cp "$root/$folder"/*.h "$pkg/src/$folder/" 2>/dev/null || true
done
cp "$root"/inst/*.m "$pkg/src/help/"
# help potable: the function the CMake configuration wrote from Contents.m
cp "$work/cmake/potable.m" "$pkg/src/help/"
# each module's docstring, made from its help M-file as the CMake build makes it
mkdir -p "$pkg/src/doc"
octave-cli --no-history --no-gui --norc --quiet --eval "addpath ('$root/host/octave');
  for m = strsplit (strtrim (fileread ('$list')), '\n')
    name = strtok (m{1});
    mkdir (['$pkg/src/doc/' name]);
    potable_docstring (['$root/inst/' name '.m'], ['$pkg/src/doc/' name '/potable_doc.h']);
  end" </dev/null

tar -C "$work" -czf "$out/$name.tar.gz" "$name"
echo "$out/$name.tar.gz"
