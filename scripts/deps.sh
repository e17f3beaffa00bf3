#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# Makes sure what the build and the tests need is on the machine: as root it
# installs the missing Debian packages; otherwise it says what to install.
#   bash scripts/deps.sh [native|linux32|win32|win64|docs]...
# No argument, or native: the native build and its tests (the function
# reference's test too).  A target adds its cross toolchain and what its
# tests run on (the i386 libraries, wine, pefile); docs is what
# scripts/docs.sh needs.  Several at once install in one apt transaction.
set -euo pipefail

pkgs=(cmake make)
native=no
[ $# -eq 0 ] && native=yes
for target in "$@"; do
  [ "$target" = native ] && native=yes
done
if [ $native = yes ]; then
  pkgs+=(g++ libgtest-dev libgmock-dev libbenchmark-dev octave octave-dev libboost-math-dev libgsl-dev)
  pkgs+=(texinfo python3-markdown python3-mpmath graphviz octave-parallel)
fi
i386=no
for target in "$@"; do
  case "$target" in
    native) ;;
    linux32) pkgs+=(g++-multilib libgtest-dev:i386 libbenchmark-dev:i386 libboost-math-dev python3); i386=yes ;;
    win32) pkgs+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest wine wine32:i386 python3-pefile); i386=yes ;;
    win64) pkgs+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine wine64 python3-pefile) ;;
    docs) pkgs+=(octave texinfo python3 python3-markdown) ;;
    *) echo "unknown target $target (native, linux32, win32, win64, docs)" >&2; exit 2 ;;
  esac
done

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in "${pkgs[@]}"; do
  have_pkg "$p" || need+=("$p")
done
if [ $native = yes ]; then
  command -v octave-cli >/dev/null 2>&1 || need+=(octave)
  command -v mkoctfile >/dev/null 2>&1 || need+=(octave-dev)
fi

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
# drop duplicates
mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ $i386 = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  # wait for the lock of another install (an unattended upgrade, a second
  # build) rather than fail
  lock=(-o DPkg::Lock::Timeout=600)
  apt-get "${lock[@]}" update -qq
  apt-get "${lock[@]}" install -y -qq --no-install-recommends "${need[@]}" >/dev/null
else
  echo "Missing packages: ${need[*]}" >&2
  [ $i386 = yes ] && echo "First:  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
  echo "Install them with:  sudo apt-get install ${need[*]}" >&2
  exit 1
fi
