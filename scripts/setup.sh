#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, by what they are for:
#
#   scripts/setup.sh               everything: programs, tests, package (CI)
#   scripts/setup.sh --programs    what the programs and the demo need
#   scripts/setup.sh --package     what building and checking the .deb needs
#
# Options add up.
set -euo pipefail

programs=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-charts-dev qt6-svg-dev libgl-dev libqt6opengl6-dev qt6-translations-l10n
    libpq-dev libsqlite3-dev libssl-dev libcups2-dev
)
tests=(
    git libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    xvfb xauth openbox x11-utils
    cups cups-bsd printer-driver-cups-pdf poppler-utils
    socat python3
    ser2net
    postgresql
)
package=(dpkg-dev debhelper file lintian desktop-file-utils appstream)

packages=()
(($#)) || set -- --programs --tests --package
for group in "$@"; do
    case $group in
    --programs) packages+=("${programs[@]}") ;;
    --tests) packages+=("${programs[@]}" "${tests[@]}") ;;
    --package) packages+=("${package[@]}") ;;
    *) echo "setup.sh: unknown option $group" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
