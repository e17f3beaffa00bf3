#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Runs a Windows test program under wine:  wine-run.sh prog.exe [args]
# (the programs find the DLLs they need beside them, in build/bin).
# The prefix lives beside the build (WINEPREFIX overrides it) and is made
# once, under a lock, before any program runs in it.
set -eu
prog=$1
dir=$(cd "$(dirname "$prog")/.." && pwd)
: "${WINEPREFIX:=$dir/wine}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.potable-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.potable-ready" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w || true
      touch "$WINEPREFIX/.potable-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
