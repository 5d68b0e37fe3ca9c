#!/usr/bin/env bash
# Sets the project up, builds it and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

"$top/scripts/setup.sh" "$top/build-test" -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir "$top/build-test" --output-on-failure -j "$jobs"

"$top/scripts/setup.sh" "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTQZ_SANITIZE=ON -DTQZ_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"
