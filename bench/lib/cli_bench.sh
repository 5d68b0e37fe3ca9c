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
