#!/usr/bin/env bash
# Sets the project up, builds the programs and starts the desktop program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/run_build.sh"
program="$top/build/gui/tqz470nrv"

fail() {
    echo "run.sh: $*" >&2
    exit 1
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    fail "no display to show the program on (neither DISPLAY nor WAYLAND_DISPLAY is set):" \
         "start it from a desktop session, or on a virtual one with: xvfb-run -a $0"
fi
"$top/scripts/setup.sh" "$top/build" "${run_build_options[@]}" || fail "the build failed (see above)"
[ -x "$program" ] || fail "the build made no $program"
exec "$program" "$@"
