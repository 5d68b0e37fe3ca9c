#!/usr/bin/env bash
# The tool's fast read-all against its floors:
#   - over loopback TCP, paired with bench/cli_client_floor.c (the same round trips and
#     nothing else), the two alternating against one simulator: both medians and the ratio;
#   - over the simulator's pseudo-terminal at --baud 38400: the tool's time against the wire
#     time of every byte it sent and received (11 bits a character), taken from its --trace.
# The floor sends the frames the tool's own trace shows, so that it holds no commands of its
# own. Builds nothing: give it a build folder that holds tools/sim, tools/cli and bench.
#
#   bench/cli_floor_pair.sh BUILD_FOLDER [RUNS]    # BAUD_RUNS=N for the serial part (0: none)
set -euo pipefail

default_runs=15
source "$(dirname "$0")/lib/cli_bench.sh"
floor="$build/bench/cli_client_floor"
[ -x "$floor" ] || { echo "$0: $floor is not built" >&2; exit 2; }
baud=38400
baud_runs=${BAUD_RUNS:-3}

# The bytes of one direction (">" sent, "<" received) of a trace, unescaped.
trace_bytes() {
    local direction=$1 trace=$2
    while IFS=$'\t' read -r _ dir _ bytes _; do
        if [ "$dir" = "$direction" ]; then printf '%b' "$bytes"; fi
    done <"$trace"
}

median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# Microseconds of one run of a command; it must succeed.
time_us() {
    local start end
    start=$(now_ns)
    "$@" >/dev/null 2>&1 || { echo "$0: failed: $*" >&2; exit 1; }
    end=$(now_ns)
    echo $(( (end - start) / 1000 ))
}

start_sim
"$cli" --tcp "127.0.0.1:$port" --period 0 --trace "$work/tcp.trace" read-all "$work/read.dat"
trace_bytes '>' "$work/tcp.trace" >"$work/frames"
steps=$(grep -c '' "$work/frames")

tool_times=() floor_times=()
for round in $(seq 1 "$runs"); do
    if [ $((round % 2)) -eq 1 ]; then
        tool_times+=($(time_us "$cli" --tcp "127.0.0.1:$port" --period 0 read-all "$work/read.dat"))
        floor_times+=($(time_us "$floor" 127.0.0.1 "$port" "$work/frames"))
    else
        floor_times+=($(time_us "$floor" 127.0.0.1 "$port" "$work/frames"))
        tool_times+=($(time_us "$cli" --tcp "127.0.0.1:$port" --period 0 read-all "$work/read.dat"))
    fi
done
tool_us=$(printf '%s\n' "${tool_times[@]}" | median)
floor_us=$(printf '%s\n' "${floor_times[@]}" | median)
echo "Fast read-all over loopback TCP, $steps round trips, $runs rounds alternating (median, whole process):"
printf '  tqz470nrv-cli --period 0 read-all : %8.1f ms\n' "$(awk -v t="$tool_us" 'BEGIN { print t / 1000 }')"
printf '  cli_client_floor (C, same frames) : %8.1f ms\n' "$(awk -v t="$floor_us" 'BEGIN { print t / 1000 }')"
printf '  tool / floor                      : %8.2f x   (target <= 1.3)\n' \
    "$(awk -v t="$tool_us" -v f="$floor_us" 'BEGIN { print t / f }')"

[ "$baud_runs" -gt 0 ] || exit 0
tty="$work/tty"
start_pty_sim "$tty" --baud "$baud"
serial_times=()
for round in $(seq 1 "$baud_runs"); do
    serial_times+=($(time_us "$cli" --serial "$tty" --period 0 --trace "$work/serial.$round.trace" \
        read-all "$work/serial.dat"))
done
sent=$(trace_bytes '>' "$work/serial.1.trace" | wc -c)
received=$(trace_bytes '<' "$work/serial.1.trace" | wc -c)
wire_us=$(( (sent + received) * 11 * 1000000 / baud ))
serial_us=$(printf '%s\n' "${serial_times[@]}" | median)
echo "Fast read-all over the simulator's pseudo-terminal at --baud $baud, $baud_runs runs (median):"
printf '  wire time of %d bytes sent + %d received, 11 bits each : %8.1f ms\n' "$sent" "$received" \
    "$(awk -v t="$wire_us" 'BEGIN { print t / 1000 }')"
printf '  tqz470nrv-cli --serial --period 0 read-all            : %8.1f ms\n' \
    "$(awk -v t="$serial_us" 'BEGIN { print t / 1000 }')"
printf '  tool / wire                                           : %8.2f x   (target <= 1.2)\n' \
    "$(awk -v t="$serial_us" -v w="$wire_us" 'BEGIN { print t / w }')"
