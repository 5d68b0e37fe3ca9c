#!/usr/bin/env bash
# The manual page of a tool documents every option its --help lists, and groff formats it
# without a warning.
# Usage: man_page_test.sh PROGRAM PAGE
set -euo pipefail
program=$1
page=$2

missing=0
for option in $("$program" --help | grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u); do
    # In roff source every dash of an option is written \-.
    if ! grep -qF -- "${option//-/\\-}" "$page"; then
        echo "$page: $option is not documented" >&2
        missing=1
    fi
done

warnings=$(preconv "$page" | groff -man -Tutf8 -ww -z 2>&1)
if [ -n "$warnings" ]; then
    echo "$page: groff warns:" >&2
    echo "$warnings" >&2
    missing=1
fi
[ "$missing" -eq 0 ] && echo "$page documents every option of $(basename "$program") --help"
exit "$missing"
