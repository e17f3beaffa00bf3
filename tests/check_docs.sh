#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Writes the function reference into a temporary folder with
# scripts/docs.sh and checks it (check_docs.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$root/scripts/docs.sh" "$work/doc"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" "$here/check_docs.py" "$work/doc" "$root/inst/Contents.m"
