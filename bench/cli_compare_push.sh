#!/usr/bin/env bash
# Figures of the comparison, verification, push and trace of tqz470nrv-cli against the
# simulator over loopback TCP, with fast runs (--period 0):
#   - diff FILE.dat of a full device (the 306 read-all steps and the comparison);
#   - send-all --verify (306 commands, then the 306 reads and the comparison);
#   - send-all pushed to 96 simulated devices (tqz470nrv-sim --tcp-connect ... --count 96):
#     wall-clock time in all and the tool's peak memory;
#   - what --trace FILE adds to a fast send-all run.
# Builds nothing: give it a build folder that holds tools/sim and tools/cli.
#
#   bench/cli_compare_push.sh build-release [RUNS]
set -euo pipefail

default_runs=11
any_status=1  # diff exits 1 when it finds a difference
source "$(dirname "$0")/lib/cli_bench.sh"
[ -x /usr/bin/time ] || { echo "$0: /usr/bin/time is missing" >&2; exit 2; }

start_sim
device="127.0.0.1:$port"
settings="$work/settings.dat"
"$cli" --tcp "$device" --period 0 read-all "$settings"  # a complete file

read -r diff_min diff_median < <(time_runs --tcp "$device" --period 0 diff "$settings")
read -r verify_min verify_median < <(time_runs --tcp "$device" --period 0 --verify send-all "$settings")
read -r plain_min plain_median < <(time_runs --tcp "$device" --period 0 send-all "$settings")
read -r trace_min trace_median < <(time_runs --tcp "$device" --period 0 --trace "$work/trace.txt" send-all "$settings")

# Push: the tool listens, the simulator's 96 devices connect; the time runs from the start
# of the tool until its last result line, the connections included.
free_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
start=$(now_ns)
/usr/bin/time -f '%M' -o "$work/push.rss" \
    "$cli" --listen "127.0.0.1:$free_port" --devices 96 --period 0 send-all "$settings" >"$work/push.out" 2>"$work/push.err" &
push=$!
sleep 0.2
"$sim" --tcp-connect "127.0.0.1:$free_port" --count 96 >"$work/push_sim.out" 2>&1 &
sims+=($!)
push_status=0
wait "$push" || push_status=$?
end=$(now_ns)
push_ms=$(( (end - start) / 1000000 ))
push_done=$(grep -c ': done$' "$work/push.out" || true)
push_rss_mb=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/push.rss")

echo "tqz470nrv-cli over loopback TCP, --period 0, $runs runs each (min / median, whole process):"
printf '  diff of a full device (306 reads)      : %8.1f ms / %8.1f ms  (target 500 ms)\n' "$diff_min" "$diff_median"
printf '  send-all --verify (306 + 306)          : %8.1f ms / %8.1f ms  (target 1000 ms)\n' "$verify_min" "$verify_median"
printf '  send-all                               : %8.1f ms / %8.1f ms\n' "$plain_min" "$plain_median"
printf '  send-all --trace FILE                  : %8.1f ms / %8.1f ms  (%+.1f %% on the minimum, %+.1f %% on the median; target under 10 %%)\n' \
    "$trace_min" "$trace_median" "$(awk -v t="$trace_min" -v p="$plain_min" 'BEGIN { print 100 * (t - p) / p }')" \
    "$(awk -v t="$trace_median" -v p="$plain_median" 'BEGIN { print 100 * (t - p) / p }')"
printf '  push send-all to 96 devices            : %8d ms in all, %s of 96 done, exit %d, peak %s MB  (targets 10 s, 60 MB)\n' \
    "$push_ms" "$push_done" "$push_status" "$push_rss_mb"
