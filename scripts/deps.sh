#!/usr/bin/env bash
# Makes sure what the build and the tests need is on the machine: as root it
# installs the missing Debian packages; otherwise it says what to install.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev octave octave-dev \
         libboost-math-dev libgsl-dev; do
  have_pkg "$p" || need+=("$p")
done
command -v octave-cli >/dev/null 2>&1 || need+=(octave)
command -v mkoctfile >/dev/null 2>&1 || need+=(octave-dev)

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
# drop duplicates
mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
else
  echo "Missing packages: ${need[*]}" >&2
  echo "Install them with:  sudo apt-get install ${need[*]}" >&2
  exit 1
fi
