#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build
# and once in an AddressSanitizer + UndefinedBehaviorSanitizer build. At the
# end it names the tests that skipped themselves. Under CI=true a test whose
# real component (CUPS, PostgreSQL, ser2net, a tmpfs) cannot start fails
# instead of skipping, and so does a package test that cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
ci=false
[ "${CI:-}" = true ] && ci=true

# The skipped tests of each build, as the test programs name them in the log
# ctest keeps of every test's output; said at the end, also after a failure.
skips=()
report_skips() {
    local dir name
    for dir in build build-asan; do
        while IFS= read -r name; do
            skips+=("$name ($dir)")
        done < <(grep -ahoE '^\[  SKIPPED \] [A-Za-z_][^ ]*' \
            "$dir/Testing/Temporary/LastTest.log" 2>/dev/null | cut -c14- | sort -u)
    done
    if ((${#skips[@]})); then
        echo "test.sh: skipped tests:"
        printf '  %s\n' "${skips[@]}"
    else
        echo "test.sh: no test skipped"
    fi
}
trap report_skips EXIT

# build/ is the tests' folder (scripts/demo.sh builds into build-demo/): its
# settings are given in full, so a folder configured otherwise before is set right.
rm -f build/Testing/Temporary/LastTest.log build-asan/Testing/Temporary/LastTest.log
scripts/build.sh build -DKV_TESTS=ON -DKV_BENCH=ON -DCMAKE_UNITY_BUILD=OFF -DKV_SANITIZE=OFF
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

# Formatting and clang-tidy's agreed checks, over the build's compile database.
scripts/check.sh build

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_TESTS=ON -DKV_BENCH=OFF \
    -DCMAKE_UNITY_BUILD=OFF
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900)

# The Debian package, built, installed, used and removed as a user meets it;
# it installs and removes packages, so only where we are root (as CI is).
if [ "$(id -u)" -eq 0 ]; then
    tests/packaging/test_package.sh
elif $ci; then
    echo "test.sh: the package test (tests/packaging/test_package.sh) needs root; CI runs as root" >&2
    exit 1
else
    echo "test.sh: not root, the package test (tests/packaging/test_package.sh) is left out" >&2
    skips+=("tests/packaging/test_package.sh (not root)")
fi

# Short fuzzing runs of the fuzz targets (clang, libFuzzer).
if [ -x scripts/fuzz.sh ]; then
    scripts/fuzz.sh 60
fi
