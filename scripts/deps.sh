#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (as root),
# skipping the download when everything is already there.
set -euo pipefail
pkgs=(cmake g++ make libfltk1.3-dev libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 xvfb xauth xdotool imagemagick
      libgtest-dev libbenchmark-dev libeigen3-dev clang-16 libclang-rt-16-dev bc
      python3-vtk9 python3-numpy libpng-dev dpkg-dev file)
if [ "${1:-}" = "--bench" ]; then pkgs+=(libsuitesparse-dev); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi
