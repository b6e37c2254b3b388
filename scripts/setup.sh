#!/usr/bin/env bash
# Installs what GRANUL needs to build and test, when it is missing (Debian 12). Options, any
# of them: --browser also the headless browser that renders the page of `granul view` in its
# test (large, so only CI and that test ask for it); fuzz also clang with libFuzzer, for
# fuzz/build.sh.
set -euo pipefail
# libfftw3-dev, libgsl-dev and libpugixml-dev also hold the static archives build/granul is
# linked with; libzip-dev brings libzip4, which granul loads when it opens a zip container;
# libxy-dev brings libxy3v5 (libxy.so.3), which granul loads when it reads a Bruker RAW or
# another file of xylib's formats. The Python module is built with pybind11; its tests use numpy,
# pytest, Dask's distributed and matplotlib; pandas reads the CSV tables in a test.
packages=(g++ cmake make pkg-config libfftw3-dev libgtest-dev libbenchmark-dev libcli11-dev
          nlohmann-json3-dev libpugixml-dev libzip-dev zlib1g-dev python3-jsonschema libgsl-dev
          locales gemmi-dev tao-pegtl-dev libvalijson-dev libxy-dev
          python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
          python3-distributed python3-matplotlib python3-pandas)
browser_packages=(chromium)
fuzz_packages=(clang libclang-rt-14-dev)
for option in "$@"; do
  case "$option" in
    --browser) packages+=("${browser_packages[@]}") ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    *) echo "setup.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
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
