#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Each module must export exactly mexFunction@@MEX and mexVersion@@MEX.
status=0
[ $# -gt 0 ] || { echo "no modules given"; exit 1; }
for f in "$@"; do
  got=$(readelf --dyn-syms --wide "$f" |
    awk '$7 != "UND" && $7 != "Ndx" && ($5 == "GLOBAL" || $5 == "WEAK") && $7 != "ABS" { print $8 }' |
    sort | tr '\n' ' ')
  if [ "$got" != "mexFunction@@MEX mexVersion@@MEX " ]; then
    echo "FAIL $f exports: $got"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$# modules export exactly mexFunction@@MEX and mexVersion@@MEX"
exit $status
