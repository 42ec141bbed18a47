#!/usr/bin/env bash
# Builds the report engine's fuzz target with clang (libFuzzer, ASan, UBSan)
# in build-fuzz/ and runs it for the given total number of seconds (build
# included, at least 10 s of fuzzing). Exits non-zero when it finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${1:-60}
start=$(date +%s)
out=build-fuzz
mkdir -p "$out/corpus"
# The whole project is configured (with clang) but only the fuzz target built.
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE= -DKV_FUZZ=ON \
    -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build "$out" --target fuzz_engine
left=$((budget - ($(date +%s) - start)))
[ "$left" -lt 10 ] && left=10
echo "fuzzing the report engine for ${left}s"
"$out/libs/vorlib/fuzz/fuzz_engine" -max_total_time="$left" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" libs/vorlib/fuzz/seeds
