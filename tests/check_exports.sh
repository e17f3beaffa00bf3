#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Each MEX module must export exactly mexFunction@@MEX and mexVersion@@MEX,
# each oct-file exactly its DEFUN's installer G<name>.
status=0
[ $# -gt 0 ] || { echo "no modules given"; exit 1; }
for f in "$@"; do
  got=$(readelf --dyn-syms --wide "$f" |
    awk '$7 != "UND" && $7 != "Ndx" && ($5 == "GLOBAL" || $5 == "WEAK") && $7 != "ABS" { print $8 }' |
    sort | tr '\n' ' ')
  want="mexFunction@@MEX mexVersion@@MEX "
  case $f in *.oct) want="G$(basename "$f" .oct) " ;; esac
  if [ "$got" != "$want" ]; then
    echo "FAIL $f exports: $got"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$# modules export exactly their entry points"
exit $status
