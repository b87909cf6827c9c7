#!/usr/bin/env bash
# The command line as a player meets it: the early exits and the errors that
# come before any window exists (logged, status 1, no screen).
source "$(dirname "$0")/lib.sh"
cd "$work/game"

run() { set +e; ./torvex "$@" >"$work/out" 2>"$work/err"; status=$?; set -e; }

run --version
[ "$status" -eq 0 ] || fail "--version: status $status"
[ "$(cat "$work/out")" = "torvex version ?" ] || fail "--version printed $(cat "$work/out")"

run --help
[ "$status" -eq 1 ] || fail "--help: status $status"
[ "$(head -c 27 "$work/err")" = " torvex [OPTION] [CONFFILE]" ] || fail "--help: no usage"
iconv -f CP932 -t UTF-8 "$work/err" | grep -q "このへルプを表示します" || fail "--help: usage not in Shift-JIS"
[ "$(wc -l <"$work/err")" -eq 15 ] || fail "--help: not 15 lines"

echo "startup: ok"
