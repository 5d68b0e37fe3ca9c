#!/usr/bin/env bash
# Sets the project up, checks the formatting, builds it and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then every fuzz target for 30 s (clang, a
# build of its own). Then makes the run command's Release build (with warnings as errors), checks that
# its program starts and shows its main window, and installs and packages it and checks what a
# user gets.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/run_build.sh"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

"$top/scripts/setup.sh" "$top/build-test" -DCMAKE_BUILD_TYPE=Debug -DTQZ_WERROR=ON
"$top/scripts/check_format.sh"
ctest --test-dir "$top/build-test" --output-on-failure -j "$jobs"

"$top/scripts/setup.sh" "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTQZ_WERROR=ON -DTQZ_SANITIZE=ON \
    -DTQZ_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"

CC=clang CXX=clang++ "$top/scripts/setup.sh" "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQZ_WERROR=ON \
    -DTQZ_FUZZ=ON
"$top/fuzz/run.sh" "$top/build-fuzz" 30

"$top/scripts/setup.sh" "$top/build-release" "${run_build_options[@]}" -DTQZ_WERROR=ON
"$top/scripts/check_startup.sh" "$top/build-release/gui/tqz470nrv"
"$top/scripts/check_package.sh" "$top/build-release"
