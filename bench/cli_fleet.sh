#!/usr/bin/env bash
# Figures of tqz470nrv-cli with many devices, against the simulator over loopback TCP:
#   - scan of a /24 (127.0.0.0/24) with 3 devices on 127.0.0.2..4, one port; the other
#     addresses refuse at once on loopback; and a scan of 192.0.2.0/24, where nobody answers
#     (with a route to it every address costs the whole deadline: 254 addresses, 64 at a
#     time, 400 ms each make about 1.6 s);
#   - a fleet read of 96 devices (--listen --devices 96 read-all DIR/, the simulator's
#     --tcp-connect ... --count 96) with --jobs 8 and --jobs 1: wall-clock time from the
#     devices' start, and the tool's peak memory for 24 and 96 devices;
#   - send-all --backup DIR against a fast device (--period 0), beside a plain send-all.
# Builds nothing: give it a build folder that holds tools/sim and tools/cli.
#
#   bench/cli_fleet.sh build-release [RUNS]
set -euo pipefail

default_runs=11
source "$(dirname "$0")/lib/cli_bench.sh"
[ -x /usr/bin/time ] || { echo "$0: /usr/bin/time is missing" >&2; exit 2; }

# Scan: three devices on one port, each on an address of its own.
start_sim --bind 127.0.0.2 --mac 02-00-00-00-0B-02
scan_port=$port
for n in 3 4; do
    "$sim" --tcp-listen "$scan_port" --bind "127.0.0.$n" --mac "02-00-00-00-0B-0$n" >"$work/scan_sim$n.out" 2>&1 &
    sims+=($!)
done
for _ in $(seq 1 200); do
    [ "$(cat "$work"/scan_sim*.out | grep -c '^listening on')" = 2 ] && break
    sleep 0.05
done
found=$("$cli" scan 127.0.0.0/24 --port "$scan_port" | wc -l)
any_status=1  # a scan that finds nothing exits 1
read -r scan_min scan_median < <(time_runs scan 127.0.0.0/24 --port "$scan_port")
# The documentation network, where nobody answers: with a route to it every connect waits for
# its deadline (without one it fails at once, and the figure says nothing).
read -r silent_min silent_median < <(runs=3 time_runs scan 192.0.2.0/24)
any_status=0

# Backup, then send, against one fast device.
start_sim
device="127.0.0.1:$port"
settings="$work/settings.dat"
"$cli" --tcp "$device" --period 0 read-all "$settings"
read -r plain_min plain_median < <(time_runs --tcp "$device" --period 0 send-all "$settings")
read -r backup_min backup_median < <(time_runs --tcp "$device" --period 0 --backup "$work/backups" send-all "$settings")

# Fleet read: the tool listens, the simulator's 96 devices connect; the time runs from the
# start of the devices until the tool has ended (push_run), with --jobs 8 (the default) and
# --jobs 1; the tool's peak memory for 24 and 96 devices.
fleet_read() {  # fleet_read NAME N ARGS...
    local name=$1 count=$2
    shift 2
    rm -rf "$work/$name"
    push_run "$name" "$count" "$@" --period 0 read-all "$work/$name/"
    fleet_files=$(find "$work/$name" -name '*.dat' | wc -l)
}
fleet_read fleet8 96 --jobs 8
fleet8_ms=$push_ms fleet8_files=$fleet_files fleet8_status=$push_status fleet8_rss=$push_rss_mb
fleet_read fleet1 96 --jobs 1
fleet1_ms=$push_ms fleet1_files=$fleet_files fleet1_status=$push_status
fleet_read fleet24 24 --jobs 8
fleet24_rss=$push_rss_mb

echo "tqz470nrv-cli with many devices, over loopback TCP, $runs runs each (min / median, whole process):"
printf '  scan of a /24 with 3 devices           : %8.1f ms / %8.1f ms  (%d found; target 2000 ms)\n' "$scan_min" "$scan_median" "$found"
printf '  scan of 192.0.2.0/24, nobody answers   : %8.1f ms / %8.1f ms  (3 runs; bound 4 x 400 ms)\n' "$silent_min" "$silent_median"
printf '  send-all --backup DIR (306 + 310)      : %8.1f ms / %8.1f ms\n' "$backup_min" "$backup_median"
printf '  send-all, for comparison               : %8.1f ms / %8.1f ms\n' "$plain_min" "$plain_median"
printf '  fleet read-all DIR/ of 96, --jobs 8    : %8.1f ms in all, %s of 96 files, exit %d, peak %s MB\n' \
    "$fleet8_ms" "$fleet8_files" "$fleet8_status" "$fleet8_rss"
printf '  fleet read-all DIR/ of 96, --jobs 1    : %8.1f ms in all, %s of 96 files, exit %d\n' \
    "$fleet1_ms" "$fleet1_files" "$fleet1_status"
printf '  peak memory, --jobs 8, 24 / 96 devices : %s MB / %s MB  (flat in N)\n' "$fleet24_rss" "$fleet8_rss"
