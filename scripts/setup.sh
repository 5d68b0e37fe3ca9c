#!/usr/bin/env bash
# Installs what the project needs on Debian 12 and configures and builds it.
# Usage: scripts/setup.sh [build-folder] [extra cmake arguments...]
set -euo pipefail

# Building: the compiler, Qt, yaml-cpp (the settings as text), nlohmann-json3-dev (the tool's
# --json) and librsvg2-bin (renders the icon). Testing: GoogleTest, Google Benchmark, Xvfb and
# xwininfo (x11-utils), groff-base (manual pages), desktop-file-utils, dpkg-dev and file (CPack's
# Debian package), appstream and libxml2-utils (the metainfo and MIME checks), at-spi2-core, dbus
# and gir1.2-atspi-2.0 with python3-gi (the accessibility-bus test), clang and its runtime (the
# fuzz build). Running: the Japanese font and Qt's Japanese translation (qtbase_ja).
packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev librsvg2-bin nlohmann-json3-dev
          libgtest-dev libbenchmark-dev xvfb xauth x11-utils groff-base desktop-file-utils dpkg-dev file
          appstream libxml2-utils at-spi2-core dbus gir1.2-atspi-2.0 python3-gi
          clang libclang-rt-14-dev clang-format fonts-ipafont-gothic qt6-translations-l10n libyaml-cpp-dev)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '$NF == "installed" { print $1 }' || true)
missing=()
for package in "${packages[@]}"; do
    grep -qxF "$package" <<< "$installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get install -y "${missing[@]}" || { as_root apt-get update && as_root apt-get install -y "${missing[@]}"; }
fi

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
shift || true
cmake -S "$top" -B "$build" -G Ninja "$@"
cmake --build "$build"
