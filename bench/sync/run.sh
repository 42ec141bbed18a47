#!/usr/bin/env bash
# kolvar-sync benchmark: a year of one office (DAYS readouts of 2 MB, one a
# day) into a PostgreSQL server of its own and into SQLite, the year's monthly
# totals from the database and from the files, then the monthly totals per
# extension from the database.
# Usage: bench/sync/run.sh [build folder] [DAYS]   (default build/, 365)
# Wall and CPU time of each step (the machine may be shared); needs about
# 2 GB in /tmp for the archive and the databases.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build}
days=${2:-365}
cmake --build "$dir" -j2 --target kolvar-sync vrl-report mkarchive >/dev/null
bin=$(cd "$dir/bin" && pwd)
mk=$(cd "$dir/tests/tools/kolvar-sync" && pwd)/mkarchive
pgbin=${KV_PG_BIN:-/usr/lib/postgresql/15/bin}

work=$(mktemp -d /tmp/kolvar_sync_bench.XXXXXX)
chmod 711 "$work"
mkdir "$work/pg"
as=()
if [ "$(id -u)" -eq 0 ]; then # PostgreSQL refuses to run as root
    chown nobody "$work/pg"
    as=(runuser -u nobody --)
fi
stop() {
    "${as[@]}" "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap stop EXIT

# Wall time of a command, and the CPU time (user + system) of it and of the
# PostgreSQL server (the postmaster, the backends it reaped, its running
# children): on a shared machine the CPU time says more than the wall time.
timed() {
    local label=$1
    shift
    python3 - "$label" "$work/pg/data/postmaster.pid" "$@" <<'PY'
import os, subprocess, sys, time
tick = os.sysconf("SC_CLK_TCK")
def server_cpu():
    try:
        pid = int(open(sys.argv[2]).readline())
    except OSError:
        return 0.0
    total = 0
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            f = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(p) == pid:
            total += sum(int(x) for x in f[11:15])   # own and reaped children
        elif int(f[1]) == pid:
            total += int(f[11]) + int(f[12])
    return total / tick
t0 = time.perf_counter(); c0 = os.times(); s0 = server_cpu()
r = subprocess.run(sys.argv[3:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
c1 = os.times(); t1 = time.perf_counter(); s1 = server_cpu()
cpu = (c1.children_user - c0.children_user) + (c1.children_system - c0.children_system)
print(f"{sys.argv[1]}: {t1 - t0:.1f} s wall; CPU {cpu:.1f} s client + {s1 - s0:.1f} s server"
      f" (exit {r.returncode})")
if r.returncode:
    sys.stderr.write(r.stderr.decode())
PY
}

echo "Generating $days readouts of 2 MB..."
calls=$("$mk" "$work/site" "$days" 2097152 --format panasonic --seed 42 --first 20250101)
echo "$calls call records, $(du -sh "$work/site/KOLVEX.ARC" | cut -f1) in the archive"
cat "$work"/site/KOLVEX.ARC/*/* >/dev/null # in the page cache, as after a readout

"${as[@]}" "$pgbin/initdb" -D "$work/pg/data" -U postgres --auth-local=trust -E UTF8 \
    --locale=C >/dev/null 2>&1
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# A head office's server: durable (fsync on, synchronous commit), with room
# for a year's load between checkpoints.
"${as[@]}" "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-k $work/pg -p $port -c listen_addresses='' -c shared_buffers=1GB -c max_wal_size=8GB" \
    start >/dev/null
pg="host=$work/pg port=$port user=postgres dbname=postgres"
"$bin/kolvar-sync" --setup --to "$pg"

timed "kolvar-sync into PostgreSQL ($days readouts)" "$bin/kolvar-sync" --site A --to "$pg" "$work/site"
# Monthly totals of the year of one office: from the database (the kept
# totals) and from the files.
for i in 1 2; do
    timed "vrl-report --db --totals month, a year of one office (run $i)" \
        "$bin/vrl-report" --db "$pg" --site A --totals month
done
timed "vrl-report --totals month from the files, the same year" \
    "$bin/vrl-report" --totals month "$work/site"
timed "kolvar-sync again, nothing to send" "$bin/kolvar-sync" --site A --to "$pg" "$work/site"
timed "kolvar-sync into SQLite ($days readouts)" "$bin/kolvar-sync" --site A --to "sqlite:$work/calls.sqlite" "$work/site"
ls -l "$work/calls.sqlite" | awk '{printf "SQLite file: %d MB\n", $5 / 1048576}'
psql -X -q -d "$pg" -c "VACUUM ANALYZE" >/dev/null
psql -X -At -d "$pg" -c "SELECT 'PostgreSQL: ' || count(*) || ' calls, ' || pg_size_pretty(pg_database_size('postgres')) FROM calls"

# A second office, so that the totals run over more than 10 million rows.
"$mk" "$work/site2" "$days" 2097152 --format panasonic --seed 43 --first 20250101 >/dev/null
timed "kolvar-sync of a second office into PostgreSQL" "$bin/kolvar-sync" --site B --to "$pg" "$work/site2"
psql -X -q -d "$pg" -c "VACUUM ANALYZE" >/dev/null
psql -X -At -d "$pg" -c "SELECT 'PostgreSQL: ' || count(*) || ' calls' FROM calls"
for i in 1 2 3; do
    timed "calls_per_extension_month, one office and month (run $i)" \
        psql -X -At -d "$pg" -c "SELECT * FROM calls_per_extension_month WHERE site = 'A' AND month = '2025-06-01'"
done
for i in 1 2; do
    timed "calls_per_extension_month, every office and month (run $i)" \
        psql -X -At -d "$pg" -c "SELECT * FROM calls_per_extension_month"
done
timed "vrl-report --db --totals extension, one office and month" \
    "$bin/vrl-report" --db "$pg" --site A --from 20250601 --to 20250630 --totals extension
