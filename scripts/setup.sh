#!/usr/bin/env bash
# Installs what GRANUL needs to build and test, when it is missing (Debian 12).
set -euo pipefail
packages=(g++ cmake make pkg-config libfftw3-dev libgtest-dev libbenchmark-dev libcli11-dev libpugixml-dev nlohmann-json3-dev
  libzip-dev libgsl-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
