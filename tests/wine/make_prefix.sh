#!/usr/bin/env bash
# make_prefix.sh PREFIX: a fresh Wine prefix for this run's Wine tests. No
# display: wineboot needs none, and the tests bring their own.
set -euo pipefail
rm -rf "$1"
mkdir -p "$(dirname "$1")"
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wineboot -i >/dev/null 2>&1
wineserver -w
[ -f "$1/system.reg" ] || { echo "FAIL: wineboot made no prefix in $1" >&2; exit 1; }
