#!/usr/bin/env bash
# Builds the benchmarks (Release), runs every program in bench/ once, one after the other, and writes
# bench/REPORT.md from their results. Used by `make bench-report`; BUILD picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
results="$build/bench-results"

cmake --preset bench -B "$build"
cmake --build "$build" -j "${JOBS:-$(nproc)}"

rm -rf "$results"
mkdir -p "$results"
for source in bench/*.cpp; do
    name="nimbravox_bench_$(basename "$source" .cpp)"
    program="$build/bench/$name"
    echo "== $name"
    "$program" --benchmark_out="$results/$name.json" --benchmark_out_format=json
done

python3 scripts/bench_report.py "$results" bench/REPORT.md
echo "bench/REPORT.md written"
