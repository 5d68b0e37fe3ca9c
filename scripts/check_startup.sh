#!/usr/bin/env bash
# Starts the desktop program as a new user would, on a virtual X display (Xvfb, with Qt's X11
# platform plugin, as on a desktop), waits until its main window is shown, and ends it.
# The program gets a HOME, configuration and runtime folder of its own: no preferences, and
# no lock of a copy that runs elsewhere.
#
# Usage: scripts/check_startup.sh PROGRAM [SECONDS]   (how long to wait; default 60)
# Needs xvfb-run and xwininfo (packages xvfb, xauth and x11-utils).
set -euo pipefail

fail() {
    echo "check_startup.sh: $*" >&2
    exit 1
}

[ $# -ge 1 ] || fail "usage: check_startup.sh PROGRAM [SECONDS]"
program=$(realpath "$1")
seconds=${2:-60}
[ -x "$program" ] || fail "no program at $1"

if [ "${TQZ_STARTUP_IN_XVFB:-}" != 1 ]; then
    for tool in xvfb-run xauth xwininfo; do
        command -v "$tool" > /dev/null || fail "$tool is missing (run scripts/setup.sh)"
    done
    TQZ_STARTUP_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$program" "$seconds"
fi

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill -KILL "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# The main window: a viewable top-level window of the program with its title.
main_window_shown() {
    local id
    for id in $(xwininfo -root -children 2> /dev/null |
                sed -n 's/^ *\(0x[0-9a-f]*\) "TQZ-470N \(Client\|Server\) Program": ("tqz470nrv".*/\1/p'); do
        xwininfo -id "$id" 2> /dev/null | grep -q "Map State: IsViewable" && return 0
    done
    return 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

begin=$(now_ms)
"$program" > "$work/program.log" 2>&1 &
pid=$!
until main_window_shown; do
    if ! kill -0 "$pid" 2> /dev/null; then
        status=0
        wait "$pid" || status=$?
        pid=
        cat "$work/program.log" >&2
        fail "$(basename "$program") ended (exit status $status) before its main window was shown"
    fi
    if [ $(($(now_ms) - begin)) -gt $((seconds * 1000)) ]; then
        cat "$work/program.log" >&2
        fail "$(basename "$program") showed no main window within $seconds s"
    fi
    sleep 0.05
done
shown=$(($(now_ms) - begin))

# Ended as a desktop session ends it.
kill -TERM "$pid"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.05
done
kill -0 "$pid" 2> /dev/null && fail "$(basename "$program") did not end on SIGTERM"
wait "$pid" 2> /dev/null || true
pid=
echo "check_startup.sh: $(basename "$program") showed its main window after $shown ms and ended on SIGTERM"
