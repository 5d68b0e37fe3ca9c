#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given time and prints what each did.
# Usage: fuzz/run.sh BUILD SECONDS [JOBS]
#
#   BUILD    a build folder configured with CC=clang CXX=clang++ -DTQZ_FUZZ=ON
#   SECONDS  fuzzing time of each target
#   JOBS     targets fuzzed at once (default: all of them, at most the processor count)
#
# The seeds in fuzz/corpus/TARGET and the inputs that once failed (fuzz/regressions/TARGET)
# are read, never written; what a run learns goes to BUILD/fuzz-corpus/TARGET and is reused
# by the next run. An input that breaks a property or trips a sanitizer is written to
# BUILD/fuzz-artifacts/ and the script ends with status 1: copy it to fuzz/regressions/TARGET
# (the ordinary tests replay that folder) and mend the code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD SECONDS [JOBS]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
targets=()
for program in "$build"/fuzz/fuzz_*; do
    [ -x "$program" ] && targets+=("$(basename "$program")")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "$0: no fuzz targets in $build/fuzz (configure with CC=clang CXX=clang++ -DTQZ_FUZZ=ON)" >&2
    exit 2
fi
jobs=${3:-${#targets[@]}}
cpus=$(nproc)
[ "$jobs" -gt "$cpus" ] && jobs=$cpus
[ "$jobs" -lt 1 ] && jobs=1

mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Inputs of a reply target hold a line at the 599-character limit and more around it; a
# longer input would only add lines of the same kinds and slow every execution.
options_of() {
    case "$1" in
        serial_reply | tcp_reply) echo "-max_len=1024" ;;
        title_codec) echo "-max_len=256" ;;
        *) echo "" ;;
    esac
}

dictionary_of() {
    case "$1" in
        serial_reply | tcp_reply | title_codec) echo "$top/fuzz/dict/replies.dict" ;;
        preferences) echo "$top/fuzz/dict/preferences.dict" ;;
        *) echo "" ;;
    esac
}

run_target() {
    local program=$1 name=${1#fuzz_}
    local work="$build/fuzz-corpus/$name" log="$build/fuzz-logs/$name.log"
    local dictionary options
    dictionary=$(dictionary_of "$name")
    options=$(options_of "$name")
    mkdir -p "$work"
    local inputs=("$work")
    for folder in "$top/fuzz/corpus/$name" "$top/fuzz/regressions/$name"; do
        [ -d "$folder" ] && inputs+=("$folder")
    done
    "$build/fuzz/$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
        -rss_limit_mb=2048 ${options} ${dictionary:+-dict="$dictionary"} \
        -artifact_prefix="$build/fuzz-artifacts/$name-" "${inputs[@]}" >"$log" 2>&1
}

running=0
declare -A pids
for program in "${targets[@]}"; do
    run_target "$program" &
    pids[$program]=$!
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done

status=0
printf '%-16s %14s %10s %8s  %s\n' target executions exec/s corpus result
for program in "${targets[@]}"; do
    name=${program#fuzz_}
    log="$build/fuzz-logs/$name.log"
    if wait "${pids[$program]}"; then result=ok; else result=FAILED; status=1; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    corpus=$(find "$build/fuzz-corpus/$name" -type f | wc -l)
    printf '%-16s %14s %10s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "$corpus" "$result"
done
if [ "$status" -ne 0 ]; then
    for program in "${targets[@]}"; do
        name=${program#fuzz_}
        if grep -qE "ERROR: libFuzzer|property does not hold|SUMMARY: .*Sanitizer" "$build/fuzz-logs/$name.log"; then
            echo "--- $name ($build/fuzz-logs/$name.log):" >&2
            grep -E "property does not hold|ERROR:|SUMMARY:|Test unit written" "$build/fuzz-logs/$name.log" >&2 || true
        fi
    done
fi
exit "$status"
