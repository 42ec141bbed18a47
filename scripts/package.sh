#!/usr/bin/env bash
# Builds the Debian package into build-deb/: the programs only, laid out as a
# system install (/usr/bin, /usr/lib/<arch>/kolvar, /usr/share/kolvar).
#
#   scripts/package.sh        then: sudo apt-get install ./build-deb/kolvar_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --programs --package
# Debian's hardening flags (stack protector, fortify, full RELRO, PIE).
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# A unity build, as the demo's: this is where CI checks that it compiles.
scripts/build.sh build-deb -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_UNITY_BUILD=ON \
    -DKV_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr
(cd build-deb && cpack -G DEB >/dev/null)
ls build-deb/kolvar_*.deb
