#!/usr/bin/env bash
# The tree's habits, checked: every C++ file formatted as .clang-format says,
# and clang-tidy's agreed checks (.clang-tidy) clean over the sources of the
# given build folder's compile database (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "check.sh: formatting clean"
# Our sources only, not the generated ones in the build folder, nor the file
# that proves a widget cannot be included in the device manager's core.
run-clang-tidy -quiet -p "$dir" -j "$(nproc)" \
    "^$PWD/(?!tests/kolvex/rdzen/widget_w_rdzeniu\\.cpp)(common|kolvex|libs|tools|vidora|tests|bench)/.*\\.cpp\$" >"$dir/clang-tidy.log" 2>&1 || {
    grep -E "(warning|error):" "$dir/clang-tidy.log" | sort -u >&2
    echo "check.sh: clang-tidy found the faults above (full log: $dir/clang-tidy.log)" >&2
    exit 1
}
echo "check.sh: clang-tidy clean"
