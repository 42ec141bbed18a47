#!/usr/bin/env bash
# Builds the Debian package the way a distribution does, from the debian/
# source package with dpkg-buildpackage, into build-debsrc/. It uses the same
# CMake install rules as scripts/package.sh (CPack), whose package is the one
# the README installs; tests/packaging/test_package.sh checks the two agree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --programs --package
version=$(dpkg-parsechangelog -S Version)
out=build-debsrc
rm -rf "$out"
mkdir -p "$out/kolvar-$version"
# A copy of the tracked files: dpkg-buildpackage writes beside the source tree.
git ls-files -z | xargs -0 tar -c | tar -x -C "$out/kolvar-$version"
if ! (cd "$out/kolvar-$version" && dpkg-buildpackage -b -us -uc >../build.log 2>&1); then
    tail -n 40 "$out/build.log" >&2
    exit 1
fi
ls "$out"/kolvar_"$version"_*.deb
