#!/usr/bin/env bash
# The real program on Lua patterns given on the command line: a ".bml" file
# in XML layout whose "lua" element fills the field with bullets, and a
# script whose call goes wrong, which ends at the error screen with kind
# "User" and status 1.
source "$(dirname "$0")/../display/lib.sh"

cat >"$work/fan.bml" <<'BML'
<?xml version="1.0" encoding="Shift_JIS"?>
<barrage>
<lua><![CDATA[
-- a fan that sweeps across the field, one shot a turn
function top()
  local a = getTurn() * 0.2
  fire(math.sin(a) * 0.8, math.abs(math.cos(a)) * 0.8)
end
]]></lua>
</barrage>
BML
start_game "$work/fan.bml"
sleep 4
still_running || fail "the pattern did not play: $(cat "$work/stderr.txt")"
screenshot fan
ink=$(ink_in fan 0 0 300 400)
# The ship and the boss alone leave well under 200 dots of ink.
[ "$ink" -gt 600 ] || fail "only $ink dots of ink: no bullets"
[ -f "$work/game/user/fan.bml" ] || fail "the pattern was not copied into user/"
# The catalogue warns of every screenshot that is not shipped; nothing else may be said.
! grep -v '^warn: shots/' "$work/stderr.txt" | grep -q . || fail "errors while playing: $(cat "$work/stderr.txt")"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=""

cat >"$work/game/wrong.lua" <<'LUA'
function top() fire(1) end
LUA
start_game wrong.lua
sleep 3
still_running || fail "no error screen: $(cat "$work/stderr.txt")"
screenshot wrong
[ "$(ink_in wrong 0 50 300 12)" -gt 50 ] || fail "no kind line on the error screen"
grep -q "^wrong.lua:1: fire must have 2 or 3 or 4 arguments$" "$work/stderr.txt" || fail "message not logged with its place: $(cat "$work/stderr.txt")"
grep -q "^UserError occured$" "$work/stderr.txt" || fail "not a user error: $(cat "$work/stderr.txt")"
press z
wait_exit 5 || fail "z did not end the error screen"
[ "$exit_status" -eq 1 ] || fail "exit status $exit_status, not 1"
echo "lua display: ok"
