#!/usr/bin/env bash
# What a screen reader gets over the accessibility bus (AT-SPI): the real program on a virtual
# X display (Xvfb) in a D-Bus session of its own, read by atspi_check.py through libatspi.
# Skipped (exit 77) when Xvfb, D-Bus, the AT-SPI bus or Python's Atspi bindings are missing
# (packages xvfb, xauth, dbus, at-spi2-core, gir1.2-atspi-2.0, python3-gi).
#
# Usage: atspi_bus_test.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")

if [ "${TQZ_ATSPI_INSIDE:-}" != 1 ]; then
    # The distribution's Python, where python3-gi is installed (not one a user put first on PATH).
    python=/usr/bin/python3
    for tool in xvfb-run xauth dbus-run-session "$python"; do
        command -v "$tool" > /dev/null || { echo "atspi_bus_test.sh: $tool is missing: skipped"; exit 77; }
    done
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "atspi_bus_test.sh: at-spi2-core is missing: skipped"; exit 77; }
    "$python" -c "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi" 2> /dev/null ||
        { echo "atspi_bus_test.sh: Python's Atspi bindings are missing: skipped"; exit 77; }
    TQZ_ATSPI_INSIDE=1 exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$program"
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
export XDG_CONFIG_HOME="$HOME/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# On TCP/IP: no serial port, and no first-start question.
printf '[TQZ-470NRV_Section]\r\nInterface=1\r\n' > "$XDG_CONFIG_HOME/tqz470nrv.ini"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

"$program" > "$work/program.log" 2>&1 &
pid=$!
status=0
/usr/bin/python3 "$here/atspi_check.py" 60 || status=$?
if [ "$status" -ne 0 ]; then
    cat "$work/program.log" >&2
fi
exit "$status"
