#!/usr/bin/env bash
# A start-up error after the screen exists shows the error screen, which a
# fresh press of the confirm key ends with status 1. A key already held when
# the screen appears does not end it: it has to be released first. With
# ENGLISH on its lines say it in English too.
source "$(dirname "$0")/lib.sh"
rm "$work/game/bmp/default/ball_wb.bmp"

start_game
sleep 2
still_running || fail "the error screen did not wait"
screenshot error
[ "$(ink_in error 0 50 300 12)" -gt 50 ] || fail "no kind line at y=50"
[ "$(ink_in error 0 90 300 12)" -gt 20 ] || fail "no first message line at y=90"
[ "$(ink_in error 0 110 300 12)" -gt 20 ] || fail "no second message line at y=110"
[ "$(ink_in error 0 200 300 12)" -gt 50 ] || fail "no press-a-button line at y=200"
[ "$(ink_in error 0 140 300 50)" -eq 0 ] || fail "ink between the message and y=200"
[ "$(ink_in error 0 66 300 12)$(ink_in error 0 216 300 12)" = 00 ] || fail "English with ENGLISH off"
grep -q "bmp/default/ball_wb.bmp not found" "$work/stderr.txt" || fail "error not logged"
grep -q "^SDL: " "$work/stderr.txt" || fail "no SDL line"
press z
wait_exit 5 || fail "z did not end the error screen"
[ "$exit_status" -eq 1 ] || fail "exit status $exit_status, not 1"

# Held before the screen appears: neither holding nor releasing ends it.
xdotool keydown z
start_game
sleep 2.5
still_running || fail "a held key ended the error screen"
xdotool keyup z
sleep 0.5
still_running || fail "releasing the key ended the error screen"
press z
wait_exit 5 || fail "a fresh press did not end the error screen"
[ "$exit_status" -eq 1 ] || fail "exit status $exit_status, not 1"
# With ENGLISH on, the kind line and the press-a-button line have theirs
# under them.
echo "english = on" >>"$work/game/save/conf"
start_game
sleep 2
screenshot english
[ "$(ink_in english 0 66 300 12)" -gt 50 ] || fail "no English under the kind line"
[ "$(ink_in english 0 216 300 12)" -gt 50 ] || fail "no English under the press-a-button line"
press z
wait_exit 5 || fail "z did not end the error screen"
echo "error screen: ok"
