#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, -fsanitize=fuzzer,address,undefined) into build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh fuzz
CXX=clang++ CC=clang cmake -S . -B build-fuzz -DGRANUL_FUZZ=ON -DGRANUL_TESTS=OFF \
  -DGRANUL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"${FUZZ_BUILD_JOBS:-$(nproc)}" \
  --target pattern_fuzz instructions_fuzz fields_fuzz scratch_fuzz \
  xy_fuzz gsas_fuzz pdcif_fuzz xrdml_fuzz ras_fuzz rasx_fuzz brml_fuzz uxd_fuzz xylib_fuzz \
  detect_fuzz fast_paths_fuzz
