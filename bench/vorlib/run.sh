#!/usr/bin/env bash
# Report engine benchmarks, with grep over the same report lines side by side.
# Usage: bench/vorlib/run.sh [build folder]   (RelWithDebInfo build, default build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build}
cmake --build "$dir" -j2 --target bench_vorlib vorlib >/dev/null
bin=$dir/bench/vorlib/bench_vorlib
lines=$(mktemp /tmp/vorlib_report.XXXXXX)
trap 'rm -f "$lines"' EXIT
"$bin" --dump "$lines"

# grep -c with the positional regular expression equal to the filter "117"
# under the extension column (column 20); best of 5, file in the page cache.
cat "$lines" >/dev/null
best=
for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    n=$(LC_ALL=C grep -c -E '^.{20}117' "$lines")
    t=$((($(date +%s%N) - t0) / 1000))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
printf 'grep -c -E "^.{20}117" over %s lines: %s matching, %d.%03d ms (best of 5)\n' \
    "$(wc -l <"$lines")" "$n" $((best / 1000)) $((best % 1000))

"$bin" --benchmark_counters_tabular=true "${@:2}"
