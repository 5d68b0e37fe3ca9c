#!/usr/bin/env bash
# Figures of the comparison, verification, push and trace of tqz470nrv-cli against the
# simulator over loopback TCP, with fast runs (--period 0):
#   - diff FILE.dat of a full device (the 306 read-all steps and the comparison);
#   - send-all --verify (306 commands, then the 306 reads and the comparison);
#   - send-all pushed to 96 simulated devices (tqz470nrv-sim --tcp-connect ... --count 96)
#     with --jobs 8 and --jobs 1: wall-clock time from the devices' start, the ratio, and the
#     tool's peak memory for 24 and 96 devices;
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
# of the devices until the tool has ended, the connections included. Several jobs serve
# devices at once (--jobs 8, the default), one job one after the other.
best_push() {  # best_push NAME N ARGS...: the best of $runs pushes; sets best_ms, best_done, push_rss_mb
    local name=$1 count=$2
    shift 2
    best_ms=""
    for _ in $(seq 1 "$runs"); do
        push_run "$name" "$count" "$@"
        [ "$push_status" = 0 ] || { echo "$0: push $name exited $push_status: $(tail -3 "$work/$name.err")" >&2; exit 1; }
        if [ -z "$best_ms" ] || awk -v a="$push_ms" -v b="$best_ms" 'BEGIN { exit !(a < b) }'; then
            best_ms=$push_ms
        fi
    done
    best_done=$(grep -c ': done$' "$work/$name.out" || true)
}
best_push push8 96 --jobs 8 --period 0 send-all "$settings"
push8_ms=$best_ms push8_done=$best_done push8_rss=$push_rss_mb
best_push push1 96 --jobs 1 --period 0 send-all "$settings"
push1_ms=$best_ms push1_done=$best_done push1_rss=$push_rss_mb
# Peak memory against N: a push to 24 devices beside the one to 96.
runs=1 best_push push24 24 --jobs 8 --period 0 send-all "$settings"
push24_rss=$push_rss_mb

echo "tqz470nrv-cli over loopback TCP, --period 0, $runs runs each (min / median, whole process):"
printf '  diff of a full device (306 reads)      : %8.1f ms / %8.1f ms  (target 500 ms)\n' "$diff_min" "$diff_median"
printf '  send-all --verify (306 + 306)          : %8.1f ms / %8.1f ms  (target 1000 ms)\n' "$verify_min" "$verify_median"
printf '  send-all                               : %8.1f ms / %8.1f ms\n' "$plain_min" "$plain_median"
printf '  send-all --trace FILE                  : %8.1f ms / %8.1f ms  (%+.1f %% on the minimum, %+.1f %% on the median; target under 10 %%)\n' \
    "$trace_min" "$trace_median" "$(awk -v t="$trace_min" -v p="$plain_min" 'BEGIN { print 100 * (t - p) / p }')" \
    "$(awk -v t="$trace_median" -v p="$plain_median" 'BEGIN { print 100 * (t - p) / p }')"
printf '  push send-all to 96 devices, --jobs 8  : %8.1f ms (best of %d), %s of 96 done, peak %s MB  (target 500 ms)\n' \
    "$push8_ms" "$runs" "$push8_done" "$push8_rss"
printf '  push send-all to 96 devices, --jobs 1  : %8.1f ms (best of %d), %s of 96 done, peak %s MB\n' \
    "$push1_ms" "$runs" "$push1_done" "$push1_rss"
printf '  --jobs 8 against --jobs 1              : %8.2f x  (target at most 0.35 x)\n' \
    "$(awk -v a="$push8_ms" -v b="$push1_ms" 'BEGIN { print a / b }')"
printf '  peak memory, --jobs 8, 24 / 96 devices : %s MB / %s MB  (flat in N)\n' "$push24_rss" "$push8_rss"
