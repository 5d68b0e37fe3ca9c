#!/usr/bin/env bash
# Figures of tqz470nrv-cli against the simulator over loopback TCP, with --period 0:
#   - the time of a full read-all run (306 round trips) and of a full send-all run;
#   - the CPU time the tool spends waiting on a device that never answers (it must block
#     in the kernel, not spin).
# Builds nothing: give it a build folder that holds tools/sim and tools/cli.
#
#   bench/cli_round_trips.sh build-cli [RUNS]
set -euo pipefail

default_runs=5
source "$(dirname "$0")/lib/cli_bench.sh"

start_sim
device="127.0.0.1:$port"
settings="$work/settings.dat"
"$cli" --tcp "$device" --period 0 read-all "$settings"  # a complete file to send back

read -r start_min start_median < <(time_runs --dry-run send RVN)  # start and exit alone
read -r read_min read_median < <(time_runs --tcp "$device" --period 0 read-all "$work/read.dat")
read -r send_min send_median < <(time_runs --tcp "$device" --period 0 send-all "$settings")

# Waiting on a silent device: wall-clock and CPU time of one command and of a run that
# stops at its first step, each ending after the 3000 ms reply wait.
start_sim --silent
silent="127.0.0.1:$port"
# Wall-clock and CPU time (user + system, from the kernel's resource usage of the child, as
# /usr/bin/time reports it, but to the millisecond): "wall cpu percent-of-one-core".
measure_wait() {
    local report="$work/time.txt"
    local TIMEFORMAT='%3R %3U %3S'
    { time "$cli" "$@" >/dev/null 2>&1; } 2>"$report" || true
    tail -n 1 "$report" |
        awk '{ cpu = $2 + $3; printf "%.3f %.3f %.2f\n", $1, cpu, ($1 > 0 ? 100 * cpu / $1 : 0) }'
}
read -r send_wall send_cpu send_share < <(measure_wait --tcp "$silent" --timeout 3000 send RVN)
read -r run_wall run_cpu run_share < <(measure_wait --tcp "$silent" --timeout 3000 --period 0 read-all "$work/none.dat")

echo "tqz470nrv-cli over loopback TCP, --period 0, $runs runs each (min / median, whole process):"
printf '  start and exit (dry run)  : %8.1f ms / %8.1f ms\n' "$start_min" "$start_median"
printf '  read-all, 306 round trips : %8.1f ms / %8.1f ms  (%.3f ms per round trip beyond the start)\n' \
    "$read_min" "$read_median" "$(awk -v t="$read_median" -v s="$start_median" 'BEGIN { print (t - s) / 306 }')"
printf '  send-all, 306 commands    : %8.1f ms / %8.1f ms  (%.3f ms per round trip beyond the start)\n' \
    "$send_min" "$send_median" "$(awk -v t="$send_median" -v s="$start_median" 'BEGIN { print (t - s) / 306 }')"
echo "Waiting on a device that never answers (--timeout 3000):"
printf '  send RVN        : %6.3f s wall, %6.3f s CPU (%.2f %% of one core)\n' "$send_wall" "$send_cpu" "$send_share"
printf '  read-all step 1 : %6.3f s wall, %6.3f s CPU (%.2f %% of one core)\n' "$run_wall" "$run_cpu" "$run_share"
