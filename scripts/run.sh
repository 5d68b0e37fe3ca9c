#!/usr/bin/env bash
# Sets the project up, builds it and starts the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release
if [ -x "$top/build/gui/tqz470nrv" ]; then
    exec "$top/build/gui/tqz470nrv" "$@"
elif [ -x "$top/build/tools/sim/tqz470nrv-sim" ]; then
    exec "$top/build/tools/sim/tqz470nrv-sim" --tcp-listen 0 "$@"
else
    exec "$top/build/bench/core_bench" "$@"
fi
