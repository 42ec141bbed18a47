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
# Wall and CPU (user + system) time: the machine may be shared.
cat "$lines" >/dev/null
best=
bestcpu=
for _ in 1 2 3 4 5; do
    read -r n wall cpu < <(python3 - "$lines" <<'PY'
import os, subprocess, sys, time
t0 = time.perf_counter(); c0 = os.times()
out = subprocess.run(["grep", "-c", "-E", "^.{20}117", sys.argv[1]], capture_output=True,
                     env={"LC_ALL": "C"}).stdout.decode().strip()
c1 = os.times(); t1 = time.perf_counter()
cpu = (c1.children_user - c0.children_user) + (c1.children_system - c0.children_system)
print(out, int((t1 - t0) * 1e6), int(cpu * 1e6))
PY
)
    if [ -z "$best" ] || [ "$wall" -lt "$best" ]; then best=$wall; fi
    if [ -z "$bestcpu" ] || [ "$cpu" -lt "$bestcpu" ]; then bestcpu=$cpu; fi
done
printf 'grep -c -E "^.{20}117" over %s lines: %s matching, %d.%03d ms wall, %d.%03d ms CPU (best of 5)\n' \
    "$(wc -l <"$lines")" "$n" $((best / 1000)) $((best % 1000)) $((bestcpu / 1000)) $((bestcpu % 1000))

"$bin" --benchmark_counters_tabular=true "${@:2}"
