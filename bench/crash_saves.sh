#!/usr/bin/env bash
# Kills the writer of a settings file, a glyph list file and the preferences file at random
# moments (SIGKILL, COUNT times each) and checks after every kill that the file is one of its
# two complete versions, never a partial one, and what is left beside it; after the last
# kill one more save must leave nothing but the file.
#
# Usage: bench/crash_saves.sh [build-folder] [count] [folder]
#   count   kills per kind (default 200)
#   folder  where the files are saved (default: a fresh folder in the build folder, on the
#           file system a real save would use)
# Needs the target crash_writer (bench/crash). Prints one line of figures per kind; exits 1
# when a file was partial or something stayed after the last save.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
count=${2:-200}
writer="$build/bench/crash_writer"
[ -x "$writer" ] || { echo "crash_saves.sh: no writer at $writer (build the target crash_writer)" >&2; exit 2; }
work=${3:-$(mktemp -d "$build/crash-saves.XXXXXX")}
mkdir -p "$work"

status=0
printf '%-12s %6s %8s %8s %8s %16s %18s\n' kind kills old/new partial missing "left after kill" "left after a save"
for kind in settings list preferences; do
    case "$kind" in
        settings) name=site.dat ;;
        list) name=glyphs.tls ;;
        preferences) name=tqz470nrv.ini ;;
    esac
    ref="$work/$kind/versions"
    folder="$work/$kind/saves"
    rm -rf "$work/$kind"
    mkdir -p "$ref" "$folder"
    "$writer" versions "$kind" "$ref"
    cp "$ref/a" "$folder/$name"
    whole=0 partial=0 missing=0 left=0
    for ((i = 1; i <= count; i++)); do
        coproc WRITER { exec "$writer" loop "$kind" "$folder/$name"; }
        read -r -u "${WRITER[0]}" ready
        [ "$ready" = ready ] || { echo "crash_saves.sh: the writer did not start" >&2; exit 2; }
        # Somewhere in the first few saves of this writer (each takes about a millisecond).
        sleep "0.$(printf '%03d' $((RANDOM % 25 + 1)))"
        kill -KILL "$WRITER_PID"
        wait "$WRITER_PID" 2> /dev/null || true
        if [ ! -e "$folder/$name" ]; then
            missing=$((missing + 1))
        elif cmp -s "$folder/$name" "$ref/a" || cmp -s "$folder/$name" "$ref/b"; then
            whole=$((whole + 1))
        else
            partial=$((partial + 1))
            cp "$folder/$name" "$work/$kind/partial.$i"
        fi
        if [ -n "$(find "$folder" -mindepth 1 ! -name "$name" -print -quit)" ]; then
            left=$((left + 1))
        fi
    done
    "$writer" once "$kind" "$folder/$name"
    after=$(find "$folder" -mindepth 1 ! -name "$name" | wc -l)
    printf '%-12s %6d %8d %8d %8d %16d %18d\n' "$kind" "$count" "$whole" "$partial" "$missing" "$left" "$after"
    if [ "$partial" -ne 0 ] || [ "$missing" -ne 0 ] || [ "$after" -ne 0 ]; then
        status=1
    fi
done
[ -z "${3:-}" ] && [ "$status" -eq 0 ] && rm -rf "$work"
exit "$status"
