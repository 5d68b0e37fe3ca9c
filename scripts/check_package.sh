#!/usr/bin/env bash
# Checks what a Linux user gets from a build: installs it into a staging folder
# (cmake --install with DESTDIR) and checks the three programs, the desktop entry
# (desktop-file-validate), the settings file's MIME type, the AppStream metainfo
# (appstreamcli validate), the icon, the manual pages, the copyright file and the changelog,
# and that no program carries a RUNPATH; then makes the Debian package
# (cpack -G DEB, into the build folder) and checks that it holds the same files and
# declares the packages the programs need at run time.
#
# Usage: scripts/check_package.sh BUILD-FOLDER
set -euo pipefail

fail() {
    echo "check_package.sh: $*" >&2
    exit 1
}

[ $# -eq 1 ] && [ -f "$1/CPackConfig.cmake" ] || fail "usage: check_package.sh BUILD-FOLDER (a configured build)"
build=$(realpath "$1")
for tool in desktop-file-validate dpkg-deb groff appstreamcli readelf xmllint; do
    command -v "$tool" > /dev/null || fail "$tool is missing (run scripts/setup.sh)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

programs=(usr/bin/tqz470nrv usr/bin/tqz470nrv-cli usr/bin/tqz470nrv-sim)
entry=usr/share/applications/tqz470nrv.desktop
icons=(usr/share/icons/hicolor/scalable/apps/tqz470nrv.svg)
for size in 16 24 32 48 64 128 256; do
    icons+=("usr/share/icons/hicolor/${size}x${size}/apps/tqz470nrv.png")
done
pages=(usr/share/man/man1/tqz470nrv.1.gz usr/share/man/man1/tqz470nrv-cli.1.gz usr/share/man/man1/tqz470nrv-sim.1.gz)
mime=usr/share/mime/packages/tqz470nrv.xml
metainfo=usr/share/metainfo/invalid.tqz470nrv.configuration.metainfo.xml
docs=(usr/share/doc/tqz470nrv/copyright usr/share/doc/tqz470nrv/changelog.gz)
files=("${programs[@]}" "$entry" "$mime" "$metainfo" "${icons[@]}" "${pages[@]}" "${docs[@]}")

# ---- cmake --install ------------------------------------------------------------------------
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr > "$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
for file in "${files[@]}"; do
    [ -f "$stage/$file" ] || fail "cmake --install put no /$file"
done
for program in "${programs[@]}"; do
    [ -x "$stage/$program" ] || fail "/$program is not executable"
done

report=$(desktop-file-validate "$stage/$entry" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx "Exec=tqz470nrv %f" "$stage/$entry" || fail "the desktop entry does not start tqz470nrv with the file (%f)"
grep -qx "MimeType=application/x-tqz470nrv-settings;" "$stage/$entry" ||
    fail "the desktop entry names no MIME type application/x-tqz470nrv-settings"
xmllint --noout "$stage/$mime" 2> "$work/mime.log" || { cat "$work/mime.log" >&2; fail "/$mime is not well-formed"; }
grep -q 'type="application/x-tqz470nrv-settings"' "$stage/$mime" || fail "/$mime does not define the settings type"
grep -q 'pattern="\*.dat"' "$stage/$mime" || fail "/$mime does not claim *.dat"
appstreamcli validate --no-net "$stage/$metainfo" > "$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate refuses /$metainfo"; }
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$stage/usr/share/doc/tqz470nrv/copyright" || fail "the copyright file is not in the machine-readable format"
zcat "$stage/usr/share/doc/tqz470nrv/changelog.gz" | head -1 | grep -q "^tqz470nrv (" ||
    fail "the changelog does not begin with an entry of tqz470nrv"
for program in "${programs[@]}"; do
    if readelf -d "$stage/$program" | grep -qE "\((RUNPATH|RPATH)\)"; then
        fail "/$program carries a RUNPATH: $(readelf -d "$stage/$program" | grep -E 'RUNPATH|RPATH')"
    fi
done
grep -qx "Icon=tqz470nrv" "$stage/$entry" || fail "the desktop entry does not name the icon tqz470nrv"

for page in "${pages[@]}"; do
    warnings=$(zcat "$stage/$page" | preconv | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "/$page: groff warns: $warnings"
done

# The installed tools run from where they were put.
"$stage/usr/bin/tqz470nrv-cli" --version > /dev/null || fail "the installed tqz470nrv-cli does not run"
"$stage/usr/bin/tqz470nrv-sim" --help > /dev/null || fail "the installed tqz470nrv-sim does not run"

# ---- cpack -G DEB ---------------------------------------------------------------------------
rm -f "$build"/tqz470nrv_*.deb
(cd "$build" && cpack -G DEB > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$build"/tqz470nrv_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no tqz470nrv_*.deb in $build"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb")
for file in "${files[@]}"; do
    grep -q " \./$file\$" <<< "$contents" || fail "$(basename "$deb") holds no /$file"
done

dpkg-deb -I "$deb" > /dev/null || fail "dpkg-deb cannot read the control data of $(basename "$deb")"
# The description: a synopsis, then lines of at most 79 columns that begin with a space.
description=$(dpkg-deb -f "$deb" Description)
[ "$(wc -l <<< "$description")" -gt 1 ] || fail "$(basename "$deb") has no extended description"
long=$(tail -n +2 <<< "$description" | awk 'length > 79 || !/^ /' | head -1)
[ -z "$long" ] || fail "$(basename "$deb"): a description line is not wrapped as policy asks: '$long'"
depends=$(dpkg-deb -f "$deb" Depends)
depend_names=$(tr ',|' '\n\n' <<< "$depends" | sed 's/^ *//; s/[ (].*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 \
               qt6-qpa-plugins fonts-ipafont-gothic qt6-translations-l10n; do
    grep -qxF "$package" <<< "$depend_names" || fail "$(basename "$deb") does not depend on $package (Depends: $depends)"
done

# apt finds every dependency (on this machine's package lists and what is installed).
if command -v apt-get > /dev/null; then
    apt-get install --simulate --quiet "$deb" > "$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; fail "apt-get cannot install $(basename "$deb")"; }
fi

echo "check_package.sh: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB) holds the programs, the desktop entry," \
     "the MIME type, the metainfo, ${#icons[@]} icons, ${#pages[@]} manual pages, the copyright and the changelog;" \
     "Depends: $depends"
