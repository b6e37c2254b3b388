#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 45) each, with JOBS parallel workers (default 1),
# starting from its seed corpus in fuzz/corpus/TARGET, or for the format readers the real
# files of tests/data/formats (never written to: new inputs go to build-fuzz/corpus/TARGET). Fails when a target finds a crash; the input that crashed is in
# build-fuzz/artifacts/ and belongs, once fixed, in the seed corpus as a regression input.
# Every file of the seed corpus is run first, so the regression inputs are checked every time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-45}
jobs=${2:-1}
targets=(pattern_fuzz instructions_fuzz fields_fuzz scratch_fuzz
  xy_fuzz gsas_fuzz pdcif_fuzz xrdml_fuzz ras_fuzz rasx_fuzz brml_fuzz uxd_fuzz xylib_fuzz
  detect_fuzz fast_paths_fuzz)
declare -A max_len=([pattern_fuzz]=65536 [instructions_fuzz]=8192 [fields_fuzz]=512 [scratch_fuzz]=8192
  [fast_paths_fuzz]=8192)
# The zip formats' targets also take members behind a valid archive: their seeds are the real
# archives and those members, made afresh from tests/data/formats.
declare -A members=([brml_fuzz]="brml RawData[0-9]*\\.xml DataContainer\\.xml"
  [rasx_fuzz]="rasx Profile[0-9]*\\.txt Me[a]?surementConditions[0-9]*\\.xml")
seeds_of() {  # the seed folder of a target
  if [ -n "${members[$1]:-}" ]; then
    # shellcheck disable=SC2086  # the extension and the two member patterns, as words
    python3 fuzz/member_seeds.py ${members[$1]} "build-fuzz/seeds/$1"
    echo "build-fuzz/seeds/$1"
  elif [ -d "fuzz/corpus/$1" ]; then echo "fuzz/corpus/$1"; else echo "tests/data/formats"; fi
}
mkdir -p build-fuzz/artifacts build-fuzz/logs
status=0
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  log=build-fuzz/logs/$t.log
  echo "fuzz: $t for ${seconds}s with $jobs worker(s)"
  if [ "$jobs" -gt 1 ]; then
    parallel=(-jobs="$jobs" -workers="$jobs")
  else
    parallel=()
  fi
  if ! build-fuzz/$t "$work" "$(seeds_of "$t")" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=2048 -max_len="${max_len[$t]:-262144}" -print_final_stats=1 \
      -artifact_prefix=build-fuzz/artifacts/"$t"- "${parallel[@]}" >"$log" 2>&1; then
    echo "fuzz: $t FAILED; see $log"
    tail -n 40 "$log"
    status=1
  fi
  if [ "$jobs" -gt 1 ]; then cat fuzz-*.log >>"$log" 2>/dev/null || true; rm -f fuzz-*.log; fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE|cov:" "$log" | tail -n 2 || true
done
exit $status
