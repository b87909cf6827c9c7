#!/usr/bin/env bash
# Playing the built-in action file from the command line: the bosses fire,
# Escape ends a game, a press starts the same file again, and closing the
# window ends the program with status 0.
source "$(dirname "$0")/lib.sh"
close_and_expect_status_0() {
  python3 "$(dirname "$0")/close_window.py" "$window"
  wait_exit 5 || fail "closing the window did not end the program"
  [ "$exit_status" -eq 0 ] || fail "closing the window: status $exit_status"
}

# The shipped patterns: bullets on screen once the boss has rested its 60 turns.
start_game bosses.d/main.act
sleep 2
screenshot shipped
[ "$(ink_in shipped 0 0 300 330)" -gt 40 ] || fail "no bullets on screen"
close_and_expect_status_0

# A pattern that only fires upwards, so the ship is never hit and the test
# decides when each game ends.
upward_bulletml 400 1.5 3 >"$work/game/bosses.d/upward.xml"
echo "bosses.d/upward.xml" >"$work/game/bosses.d/main.act"
start_game bosses.d/main.act
sleep 2
screenshot first
[ "$(ink_in first 0 0 300 200)" -gt 40 ] || fail "no bullets in the first game"
press Escape
sleep 1
screenshot over
still_running || fail "Escape ended the program, not the game"
press z
sleep 0.8
screenshot cleared
[ "$(ink_in cleared 0 0 300 200)" -lt "$(ink_in over 0 0 300 200)" ] || fail "the field was not cleared after the game"
press z  # leaves the after-game screen
sleep 2
screenshot second
[ "$(ink_in second 0 0 300 200)" -gt 40 ] || fail "no bullets in the second game"
close_and_expect_status_0
[ "$(grep -c ' start$' "$work/stdout.txt")" -ge 2 ] || fail "the file was not played again"
echo "play: ok"
