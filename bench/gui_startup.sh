#!/usr/bin/env bash
# Figures of the desktop program under Xvfb: the time from starting the process until its
# main window is shown, the processor time it takes while idle with its 100 ms timer running,
# and its resident memory when idle.
#
# Usage: bench/gui_startup.sh [build-folder] [idle-seconds]
# Needs xvfb-run and xwininfo (packages xvfb and x11-utils).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
idle_seconds=${2:-10}
program="$build/gui/tqz470nrv"
runs=5

if [ "${TQZ_BENCH_IN_XVFB:-}" != 1 ]; then
    for tool in xvfb-run xwininfo; do
        command -v "$tool" > /dev/null || { echo "gui_startup.sh: $tool is missing" >&2; exit 1; }
    done
    [ -x "$program" ] || { echo "gui_startup.sh: no program at $program (build the target tqz470nrv)" >&2; exit 1; }
    TQZ_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$idle_seconds"
fi

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The TCP/IP interface: no serial port is opened, so no box waits for the operator.
printf '[TQZ-470NRV_Section]\r\nInterface=1\r\n' > "$XDG_CONFIG_HOME/tqz470nrv.ini"
title="TQZ-470N Client Program"

now_ns() { date +%s%N; }

window_shown() {
    xwininfo -name "$title" 2> /dev/null | grep -q "Map State: IsViewable"
}

start_program() {
    "$program" > "$work/program.log" 2>&1 &
    pid=$!
}

stop_program() {
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    pid=
    rm -f "$XDG_RUNTIME_DIR/tqz470nrv.lock"
}

# Start-up: process start to window mapped, polled every 2 ms.
startups=()
for run in $(seq 1 "$runs"); do
    begin=$(now_ns)
    start_program
    deadline=$((begin + 20000000000))
    until window_shown; do
        if [ "$(now_ns)" -gt "$deadline" ]; then
            echo "gui_startup.sh: the window did not appear" >&2
            cat "$work/program.log" >&2
            exit 1
        fi
        sleep 0.002
    done
    end=$(now_ns)
    startups+=($(((end - begin) / 1000000)))
    if [ "$run" -lt "$runs" ]; then
        stop_program
    fi
done
sorted=($(printf '%s\n' "${startups[@]}" | sort -n))
median=${sorted[$((runs / 2))]}

# Idle: the last copy keeps running; let it settle, then count its processor time.
sleep 2
# Processor time of every thread of the program in nanoseconds (the scheduler's own count,
# finer than the 10 ms ticks of /proc/PID/stat).
cpu_ns() { cat /proc/"$pid"/task/*/schedstat 2> /dev/null | awk '{ sum += $1 } END { printf "%d", sum }'; }
before=$(cpu_ns)
wall_before=$(now_ns)
sleep "$idle_seconds"
after=$(cpu_ns)
wall_after=$(now_ns)
rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
cpu_percent=$(awk -v used="$((after - before))" -v wall="$((wall_after - wall_before))" \
    'BEGIN { printf "%.3f", 100 * used / wall }')

echo "start-up to main window shown: median ${median} ms over $runs runs (${startups[*]} ms)"
echo "idle processor time, 100 ms timer running: ${cpu_percent} % of one core over ${idle_seconds} s" \
     "($(((after - before) / 1000)) µs of processor time)"
echo "resident memory when idle: $((rss_kib / 1024)) MiB (${rss_kib} KiB; peak ${hwm_kib} KiB)"
