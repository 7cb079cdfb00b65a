#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and benchmarking need.
# Runs as root, or through sudo otherwise. Installs nothing from elsewhere.
# The X server and the desktop's font are for the tests of what a real screen
# shows, measured with the font users have; xdotool finds and answers the
# windows of programs those tests start.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev
  libjpeg62-turbo-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev
  xvfb xauth fonts-dejavu-core xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
