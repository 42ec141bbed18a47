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
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Ilibs/vorlib/include -Ilibs/vorlib/src \
    libs/vorlib/src/*.cpp libs/vorlib/fuzz/fuzz_engine.cpp -o "$out/fuzz_engine"
left=$((budget - ($(date +%s) - start)))
[ "$left" -lt 10 ] && left=10
echo "fuzzing the report engine for ${left}s"
"$out/fuzz_engine" -max_total_time="$left" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" libs/vorlib/fuzz/seeds
