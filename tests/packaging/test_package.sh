#!/usr/bin/env bash
# The Debian package as a user meets it, on this machine, as root: build it,
# lintian it (and the same package from the debian/ source package), install
# it, read an emulated Kolvar with the installed programs into a fresh home's
# private data folder, run the timer's service, remove it, and check that
# nothing of it is left. The machine is left as it was found.
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "test_package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "must run as root (it installs and removes the package)"
dpkg-query -W -f='${Status}' kolvar 2>/dev/null | grep -q "install ok installed" &&
    fail "kolvar is installed already; this test would remove it"

scripts/package.sh >/dev/null
deb=$(ls build-deb/kolvar_*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# No error or warning, and no hardening tag of any level; the info tags the
# package keeps are overridden with their reasons (packaging/lintian-overrides).
lint() {
    local report
    report=$(lintian --pedantic --display-info --show-overrides "$1") || fail "lintian failed"
    echo "${report:-(nothing to report)}"
    grep -E '^[EW]: ' <<<"$report" && fail "lintian reports errors or warnings"
    grep -E '^[IP]: .*hardening' <<<"$report" && fail "lintian reports hardening tags"
    grep -E '^[IP]: ' <<<"$report" && fail "lintian tags without a reason in packaging/lintian-overrides"
    return 0
}
echo "== lintian"
lint "$deb"

# The debian/ source package, built as a distribution builds it, gives the
# same package: the same files and dependencies, as lintian wants them.
echo "== the debian/ source package (dpkg-buildpackage)"
srcdeb=$(scripts/package-source.sh | tail -n 1)
lint "$srcdeb"
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sort; }
depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//' | sort; }
diff <(contents "$deb") <(contents "$srcdeb") || fail "the two packages hold other files"
diff <(depends "$deb") <(depends "$srcdeb") || fail "the two packages depend on other packages"

echo "== menu entries and metadata"
tmp=$(mktemp -d)
sim=""
before=$(mktemp)
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
    if dpkg-query -W -f='${Status}' kolvar 2>/dev/null | grep -q installed; then
        apt-get purge -y -qq kolvar >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp" "$before"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$tmp/root"
desktop-file-validate "$tmp"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$tmp"/root/usr/share/metainfo/*.metainfo.xml >/dev/null
for size in 16 22 24 32 48 64 128 256 scalable; do
    ls "$tmp"/root/usr/share/icons/hicolor/"$size"*/apps/{kolvex,vidora}.* >/dev/null
done

echo "== hardened and stripped binaries, man pages"
# The fortified functions of the C library (_FORTIFY_SOURCE reached the
# compiler), and no compiler notes left in the binaries.
elves=("$tmp"/root/usr/bin/* "$tmp"/root/usr/lib/*/kolvar/*.so)
for elf in "${elves[@]}"; do
    [[ $(readelf -S "$elf") == *.comment* ]] && fail "$elf keeps its .comment section"
done
chk=$(nm -D --undefined-only "${elves[@]}" | grep -c '__[a-z_]*_chk@') || true
echo "fortified calls: $chk"
[ "$chk" -gt 0 ] || fail "no _chk functions: the hardening flags did not reach the compiler"
for page in kolvex vidora vrl-report kolvar-sync kolvar-sim; do
    for dir in man1 pl/man1; do
        [ -f "$tmp/root/usr/share/man/$dir/$page.1.gz" ] || fail "no man page $dir/$page.1.gz"
    done
done

echo "== install"
dpkg-query -W -f='${Package}\n' | sort >"$before"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
files=$(dpkg -L kolvar)
for p in kolvex vidora vrl-report kolvar-sync kolvar-sim; do
    [ "$(command -v "$p")" = "/usr/bin/$p" ] || fail "$p is not on the PATH"
done
man -w kolvex vidora vrl-report kolvar-sync kolvar-sim >/dev/null
man -L pl -w kolvex | grep -q '/pl/man1/' || fail "no Polish man page for kolvex"

echo "== a readout with the installed programs, in a fresh home"
home="$tmp/home"
mkdir -p "$home" "$tmp/elsewhere"
start_sim() {
    /usr/bin/kolvar-sim --pty "$tmp/line" --generate "$1" --format mixed --no-rate --quiet \
        >"$tmp/sim.log" 2>&1 &
    sim=$!
    for _ in $(seq 100); do [ -e "$tmp/line" ] && return; sleep 0.1; done
    fail "kolvar-sim did not start"
}
start_sim 65536
# Run from another folder: the installed program keeps its files in the data folder.
status=0
(cd "$tmp/elsewhere" && env -i HOME="$home" PATH=/usr/bin:/bin KV3_PORT1="$tmp/line" \
    kolvex READ -O) || status=$?
data="$home/.local/share/kolvar"
[ -f "$data/kolvex.rsl" ] || fail "no kolvex.rsl in $data"
rsl=$(iconv -f CP1250 -t UTF-8 "$data/kolvex.rsl" | tr -d '\r')
echo "kolvex READ -O: exit $status, kolvex.rsl: $rsl"
[ "$status" -eq 0 ] && [ "${rsl:0:2}" = 00 ] || fail "the readout failed"
archived=$(ls "$data"/KOLVEX.ARC/*/*.DAT)
[ "$(echo "$archived" | wc -l)" -eq 1 ] || fail "expected one archived readout: $archived"
[ -z "$(ls -A "$tmp/elsewhere")" ] || fail "files written outside the data folder"
# Private: the folder its user's alone, and so the files saved there.
[ "$(stat -c %a "$data")" = 700 ] || fail "data folder mode $(stat -c %a "$data"), not 700"
for f in kolvex.rsl KOLVEX.DAT "$(realpath --relative-to="$data" "$archived")"; do
    [ "$(stat -c %a "$data/$f")" = 600 ] || fail "$f has mode $(stat -c %a "$data/$f"), not 600"
done

listed=$(env -i HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen vidora --list)
echo "vidora --list: $listed"
grep -qF "$archived" <<<"$listed" || fail "the viewer does not list $archived"
# The column headings and five report lines.
lines=$(env -i HOME="$home" PATH=/usr/bin:/bin vrl-report --lines 5 "$data" | wc -l)
[ "$lines" -eq 6 ] || fail "vrl-report printed $lines lines of the archive"

echo "== the timer's service"
# A data folder its user opened to a group keeps that mode.
chmod 750 "$data"
kill "$sim"; wait "$sim" 2>/dev/null || true; sim=""; rm -f "$tmp/line"
start_sim 32768
unit=/usr/lib/systemd/user/kolvex-read.service
timer=/usr/lib/systemd/user/kolvex-read.timer
grep -q '^Persistent=true' "$timer" || fail "the timer does not make up for missed nights"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$exec_start" = "/usr/bin/kolvex READ -O" ] || fail "unexpected ExecStart: $exec_start"
if systemctl --user show-environment >/dev/null 2>&1; then
    systemd-run --user --wait --setenv=KV3_PORT1="$tmp/line" $exec_start || fail "the service failed"
else
    # No user manager here (a container, CI): the service's line as written.
    (cd / && env -i HOME="$home" PATH=/usr/bin:/bin KV3_PORT1="$tmp/line" $exec_start) ||
        fail "the service's command failed"
fi
[ "$(ls "$data"/KOLVEX.ARC/*/*.DAT | wc -l)" -eq 2 ] || fail "the service's readout is not archived"
[ "$(stat -c %a "$data")" = 750 ] || fail "the data folder lost the mode its user gave it"

echo "== remove"
apt-get purge -y -qq kolvar >/dev/null
while IFS= read -r f; do
    [ -d "$f" ] && continue
    [ -e "$f" ] && fail "left after removal: $f"
done <<<"$files"
# Packages that came in for the package go again.
added=$(comm -13 "$before" <(dpkg-query -W -f='${Package}\n' | sort))
if [ -n "$added" ]; then
    # shellcheck disable=SC2086
    apt-get purge -y -qq $added >/dev/null
fi
echo "test_package: OK"
