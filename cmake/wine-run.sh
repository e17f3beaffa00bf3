#!/bin/sh
# Runs a Windows test program under wine:  wine-run.sh <mingw triplet> prog.exe [args]
# The prefix lives beside the build (WINEPREFIX overrides it) and is made
# once, under a lock, before any program runs in it; the mingw runtime DLLs
# that the test programs (not the modules) use are found through WINEPATH.
set -eu
triplet=$1
shift
prog=$1
dir=$(cd "$(dirname "$prog")/.." && pwd)
: "${WINEPREFIX:=$dir/wine}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
runtime=$(dirname "$("$triplet-g++-posix" -print-file-name=libstdc++-6.dll)")
WINEPATH="$(winpath "$runtime");$(winpath "/usr/$triplet/lib")"
export WINEPATH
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
