#!/usr/bin/env bash
# `torvex-lab --json` keeps standard output for its results: a script that
# prints (even a forged result line) writes to standard error, under its
# file's name. Arguments: the game folder, the regression inputs folder.
set -euo pipefail
game=$1 regressions=$2
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
# The second one fails (its line of a megabyte is more than a string may
# hold), which the lab's exit status says; its result line is still JSON.
SDL_VIDEODRIVER=dummy "$game/torvex-lab" --json --turns 120 "$regressions/print-json.lua" \
  "$regressions/print-flood.lua" >"$out" 2>"$err" || true
lines=$(wc -l <"$out")
[ "$lines" -eq 2 ] || { echo "expected 2 result lines, got $lines:"; cat "$out"; exit 1; }
if grep -v '^{"file": "' "$out"; then echo "a line that is no result is on standard output"; exit 1; fi
grep -q 'forged' "$out" && { echo "the script's print reached standard output"; exit 1; }
grep -qF 'print-json.lua: {"file": "forged", "difficulty": 0}' "$err" || { echo "the print is not on standard error:"; cat "$err"; exit 1; }
# A run that stopped with an error has no figures to give: its line holds
# the file and the error only.
grep -qE '^\{"file": "[^"]*print-flood\.lua", "error": "[^"]+"\}$' "$out" ||
  { echo "the failed run's line holds more than its file and error:"; cat "$out"; exit 1; }
echo ok
