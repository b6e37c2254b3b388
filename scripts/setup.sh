#!/usr/bin/env bash
# Installs what GRANUL needs to build and test, when it is missing (Debian 12).
# `setup.sh fuzz` also installs clang with libFuzzer, for fuzz/build.sh.
set -euo pipefail
packages=(g++ cmake make pkg-config libfftw3-dev libgtest-dev libbenchmark-dev libcli11-dev locales)
fuzz_packages=(clang libclang-rt-14-dev)
if [ "${1:-}" = "fuzz" ]; then packages+=("${fuzz_packages[@]}"); fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# A locale with a decimal comma, for the test that results do not depend on the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null 2>&1 || echo "setup: could not generate de_DE.UTF-8 (its test will skip)"
  fi
fi
