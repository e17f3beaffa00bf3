#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Every tracked file but the license, the prose and the data opens with the
# SPDX line (after a #! line, where there is one).
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout: $(pwd)" >&2; exit 2; }
missing=0
while IFS= read -r f; do
  case "$f" in
    package/COPYING|package/INDEX|package/NEWS|.gitignore|*.md|tests/omega/data/*) continue ;;
  esac
  [ -f "$f" ] || continue
  first=$(head -n 1 "$f")
  case "$first" in '#!'*) head=$(sed -n 2p "$f") ;; *) head=$first ;; esac
  case "$head" in
    *"SPDX-License-Identifier: BSD-3-Clause"*) ;;
    *) echo "no SPDX-License-Identifier line: $f"; missing=$((missing + 1)) ;;
  esac
done < <(git ls-files)
[ "$missing" -eq 0 ] && echo "every tracked source carries the license line"
exit $((missing > 0))
