#!/usr/bin/env bash
# Builds and runs the device library's benchmarks: about four minutes, most of
# it the full memory through ser2net. Options after the build folder go to the
# benchmark, e.g. bench/kolvex/run.sh build --benchmark_filter='BM_Readout/|Get65'
# for the short ones (about 20 s).
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build}
shift || true
cmake --build "$dir" --target bench_kolvex kolvar-sim kolvex
"$dir/bench/kolvex/bench_kolvex" --benchmark_counters_tabular=true "$@"
