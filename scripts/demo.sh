#!/usr/bin/env bash
# The main job on the emulator: an emulated Kolvar full of call records is read
# by the device manager into the target file and the dated archive, then the
# report is shown.
#
#   scripts/demo.sh [--real-rate]
#
# --real-rate runs the line at its real speed (115200 bit/s: about three
# minutes for a full 2 MB memory); without it the emulator sends at full speed.
set -euo pipefail
cd "$(dirname "$0")/.."
rate=--no-rate
[ "${1:-}" = --real-rate ] && rate=

# Only what the programs need: the test tools and tests belong to scripts/test.sh.
scripts/setup.sh --programs
# One compile per library (unity build): half the build time of a first run.
# A build folder of its own, so the demo and scripts/test.sh (build/) can run
# one after the other in either order.
dir=build-demo
scripts/build.sh "$dir" -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_UNITY_BUILD=ON

# The install folder is the device manager's working folder, so that the
# viewer finds the archive beside itself.
bin=$PWD/$dir/bin
link=$(mktemp -u /tmp/kolvar-demo.XXXXXX)
simlog=$(mktemp)
cleanup() {
    [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null || true
    rm -f "$link" "$simlog"
}
trap cleanup EXIT

# A full memory: 262144 cells of 8 bytes, records of three exchanges.
"$bin/kolvar-sim" --pty "$link" --generate 2097152 --format mixed $rate >"$simlog" &
sim=$!
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || { echo "kolvar-sim did not start" >&2; cat "$simlog" >&2; exit 1; }
echo "Emulated Kolvar on $(head -n 1 "$simlog")"

# 115200 bit/s for the transfer, each readout appended to the target file.
if [ ! -e "$bin/KOLVEX.INI" ]; then
    printf '%s\r\n' "#Plik konfiguracyjny programu Kolvar III" "" "Numer portu:" "COM1" "" \
        "Predkosc transmisji:" "115200" "" "Dopisywac do pliku:" "Tak" "" \
        "Nazwa pliku docelowego:" "KOLVEX.DAT" "" \
        "Automatyczne uruchamianie przegladarki:" "Nie" "" \
        "Domyslna przegladarka:" "VIDORA.EXE" >"$bin/KOLVEX.INI"
fi

echo "Reading the Kolvar: kolvex READ"
(cd "$bin" && KV3_PORT1="$link" ./kolvex READ -O) || true
echo "kolvex.rsl: $(iconv -f CP1250 -t UTF-8 "$bin/kolvex.rsl" | tr -d "\r")"

archive=$(ls -t "$bin"/KOLVEX.ARC/*/*.DAT | head -n 1)
echo "Target file:  $bin/KOLVEX.DAT ($(stat -c %s "$bin/KOLVEX.DAT") bytes)"
echo "Archive file: $archive ($(stat -c %s "$archive") bytes)"
echo
"$bin/vrl-report" --lines 15 "$archive"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Opening the report viewer on the target file."
    "$bin/vidora" "$bin/KOLVEX.DAT" &
fi
