#!/usr/bin/env bash
# Builds and runs the device library's benchmarks (about 20 s).
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build}
cmake --build "$dir" --target bench_kolvex kolvar-sim kolvex
"$dir/bench/kolvex/bench_kolvex" --benchmark_counters_tabular=true
