#!/usr/bin/env bash
# The game's own random generator draws what msvcrt's rand() draws under
# Wine, seed for seed (random_check.exe compares them).
set -euo pipefail
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
out=$(env -u DISPLAY wine "$4/random_check.exe" | tr -d '\r')
echo "$out"
[ "$out" = "random: ok" ] || { echo "FAIL: $out" >&2; exit 1; }
