#!/usr/bin/env bash
# Installs what GRANUL needs to build and test, when it is missing (Debian 12). With --browser
# also the headless browser that renders the page of `granul view` in its test (large, so only
# CI and that test ask for it).
set -euo pipefail
packages=(g++ cmake make pkg-config libfftw3-dev libgtest-dev libbenchmark-dev libcli11-dev
          nlohmann-json3-dev libpugixml-dev libzip-dev zlib1g-dev python3-jsonschema libgsl-dev)
browser_packages=(chromium)
if [ "${1:-}" = "--browser" ]; then packages+=("${browser_packages[@]}"); fi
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
