#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Writes the function reference: one HTML page per function, from the same
# Texinfo help that `help name` formats, and index.html with the functions
# by family (inst/Contents.m) and the README's user guide.  Every page is
# standalone (no external style sheet, script or font).
#   bash scripts/docs.sh [outdir]      (default: build/doc)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" docs
out=${1:-$root/build/doc}
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(bash "$root/scripts/version.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The user guide is the README's section of that name, up to the next
# section: one text for both.
awk '/^## /{ inside = ($0 == "## User guide") } inside' "$root/README.md" >"$work/guide.md"
[ -s "$work/guide.md" ] || { echo "docs.sh: README.md has no '## User guide' section" >&2; exit 1; }
# Debian's python3, which has the markdown module deps.sh installs
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -m markdown -x tables -x fenced_code -x toc "$work/guide.md" >"$work/guide.html"

cd "$work"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath ('$root/doc'); reference ('$root', '$out', '$version', '$work/guide.html')" </dev/null
echo "$out/index.html"
