#!/usr/bin/env bash
# Builds the Debian package into build-deb/: the programs only, laid out as a
# system install (/usr/bin, /usr/lib/<arch>/kolvar, /usr/share/kolvar).
#
#   scripts/package.sh        then: sudo apt-get install ./build-deb/kolvar_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --programs --package
# Debian's hardening flags (stack protector, fortify, full RELRO, PIE), given
# to CMake itself: it reads CFLAGS and LDFLAGS only when a build folder is
# first configured, and CPPFLAGS (where _FORTIFY_SOURCE is) never.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
# A unity build, as the demo's: this is where CI checks that it compiles.
scripts/build.sh build-deb -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_UNITY_BUILD=ON \
    -DKV_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags"
rm -f build-deb/kolvar_*.deb
(cd build-deb && cpack -G DEB >/dev/null)
ls build-deb/kolvar_*.deb
