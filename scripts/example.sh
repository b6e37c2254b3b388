#!/usr/bin/env bash
# Builds GRANUL and runs it on the bundled example in a fresh folder, build/example-run/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
run=build/example-run
rm -rf "$run"
mkdir -p "$run"
cp examples/*.IDL examples/*.GIN examples/answers.txt "$run"/ 2>/dev/null || true
cd "$run"
../granul < answers.txt
echo
echo "Report written to $run/$(ls *.GPN)"
