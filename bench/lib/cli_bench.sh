# What the command-line benches share (sourced after `set -euo pipefail`): the build folder's
# simulator and tool, a scratch folder removed at exit with every simulator started, the start
# of a simulator on a free port, and timing a command over repeated runs.
#
#   source bench/lib/cli_bench.sh "$@"   # sets build, runs (from $2, else $default_runs), sim,
#                                         # cli, work; any_status=1 first: timed runs may fail

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_FOLDER [RUNS]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
runs=${2:-$default_runs}
sim="$build/tools/sim/tqz470nrv-sim"
cli="$build/tools/cli/tqz470nrv-cli"
for program in "$sim" "$cli"; do
    [ -x "$program" ] || { echo "$0: $program is not built" >&2; exit 2; }
done

work=$(mktemp -d)
sims=()
cleanup() {
    for pid in "${sims[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a simulator with --tcp-listen 0 and the given options; sets $port.
start_sim() {
    local out="$work/sim.$RANDOM.out"
    "$sim" --tcp-listen 0 "$@" >"$out" 2>&1 &
    sims+=($!)
    port=""
    for _ in $(seq 1 200); do
        port=$(sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$out")
        [ -n "$port" ] && return 0
        sleep 0.05
    done
    echo "$0: the simulator did not start: $(cat "$out")" >&2
    exit 1
}

now_ns() { date +%s%N; }

# Runs the tool $runs times; prints "min median" in milliseconds. A failed run stops the bench
# unless any_status is 1.
time_runs() {
    local times=()
    for _ in $(seq 1 "$runs"); do
        local start end
        start=$(now_ns)
        "$cli" "$@" >/dev/null 2>&1 || [ "${any_status:-0}" = 1 ]
        end=$(now_ns)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '
        { t[NR] = $1 }
        END { printf "%.1f %.1f\n", t[1] / 1000, t[int((NR + 1) / 2)] / 1000 }'
}

# A push of the tool in the server role to N simulated devices (tqz470nrv-sim --tcp-connect
# ... --count N): push_run NAME N TOOL_ARGS... runs the tool with --listen 127.0.0.1:0
# --devices N and TOOL_ARGS, waits until it listens, then starts the simulator's devices.
# Sets push_ms (from the start of the devices until the tool has ended: the connections and
# every device's run, not the tool's start-up), push_status, push_rss_mb (the tool's peak)
# and leaves the tool's output in $work/NAME.out and .err.
push_run() {
    local name=$1 count=$2
    shift 2
    /usr/bin/time -f '%M' -o "$work/$name.rss" \
        "$cli" --listen 127.0.0.1:0 --devices "$count" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    local tool=$! listen_port=""
    for _ in $(seq 1 400); do
        listen_port=$(sed -n 's/^tqz470nrv-cli: listening on port \([0-9][0-9]*\)$/\1/p' "$work/$name.err")
        [ -n "$listen_port" ] && break
        sleep 0.005
    done
    [ -n "$listen_port" ] || { echo "$0: the tool did not listen: $(cat "$work/$name.err")" >&2; exit 1; }
    local start end
    start=$(now_ns)
    "$sim" --tcp-connect "127.0.0.1:$listen_port" --count "$count" >"$work/$name.sim" 2>&1 &
    sims+=($!)
    push_status=0
    wait "$tool" || push_status=$?
    end=$(now_ns)
    push_ms=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e6 }')
    push_rss_mb=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/$name.rss")
}

# Starts a simulator on a pseudo-terminal linked at $1, with the further options given.
start_pty_sim() {
    local link=$1 out="$work/sim.$RANDOM.out"
    shift
    "$sim" --pty "$link" "$@" >"$out" 2>&1 &
    sims+=($!)
    for _ in $(seq 1 200); do
        grep -q '^pty ' "$out" && return 0
        sleep 0.05
    done
    echo "$0: the simulator did not start: $(cat "$out")" >&2
    exit 1
}
