#!/usr/bin/env bash
# The player's own files, damaged, no longer lock the player out: an empty
# save/key.conf gets the shipped keys (the arrows, z, Escape) with one
# warning line, and a save/conf whose ship speed, window size and skin do
# not read starts in the default size and skin with the ship at its default
# speed, one warning per value.
source "$(dirname "$0")/lib.sh"
game=$work/game

: >"$game/save/key.conf"
cat >>"$game/save/conf" <<'CONF'
name = TESTER
player_speed = fast
mini_display = 0x0
skin = nosuchskin
CONF
upward_bulletml 99999 1.5 4 >"$game/bosses.d/upward.xml"

images="$game/bmp/default"
read -r w h <<<"$(identify -format '%w %h' "$images/ball_r.bmp")"
ship_colour=$(convert "$images/ball_r.bmp" -format "%[pixel:p{$((w / 2)),$((h / 2))}]" info:)
# ship_at SHOT: the ship's middle pixel in the small layout's field, or
# nothing; the bullets fly upwards, away from it.
ship_at() {
  convert "$work/$1.png" -crop 300x400+0+0 +repage -fuzz 1% -fill black +opaque "$ship_colour" -fill white \
    -opaque "$ship_colour" -trim -format '%X %Y' info: 2>/dev/null | tr -d '+' | grep -v -- '-1'
}

start_game bosses.d/upward.xml
sleep 2
still_running || fail "the game did not start: $(cat "$work/stderr.txt")"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH x $HEIGHT" = "300 x 400" ] || fail "the window is $WIDTH x $HEIGHT, not the default 300 x 400"

keys_warnings=$(grep -c "save/key.conf" "$work/stderr.txt" || true)
[ "$keys_warnings" -eq 1 ] || fail "$keys_warnings lines about save/key.conf: $(cat "$work/stderr.txt")"
grep -q "^warn: save/key.conf: no key for UP_AXIS, RIGHT_AXIS, DOWN_AXIS, LEFT_AXIS, BUTTON_1, .*; the shipped keys are used for them$" \
  "$work/stderr.txt" || fail "no warning naming what key.conf left unbound: $(cat "$work/stderr.txt")"
for key in player_speed mini_display skin; do
  [ "$(grep -c "^warn: save/conf: \"$key\" = " "$work/stderr.txt")" -eq 1 ] ||
    fail "not one warning for $key: $(cat "$work/stderr.txt")"
done

# The arrows steer the ship, at its default speed (165 pixels a second).
screenshot before
read -r x0 y0 <<<"$(ship_at before)"
[ -n "$x0" ] || fail "no ship in the field (see before.png)"
xdotool keydown Left; sleep 0.25; xdotool keyup Left
sleep 0.3
screenshot left
read -r x1 y1 <<<"$(ship_at left)"
moved=$((x0 - x1))
# 0.25 s at 165 px/s is 41 pixels; a loaded machine sees the key a little
# longer or shorter, but a ship at speed 0 moves none and one at 1.5 times
# the speed of "fast" does not exist.
[ "$moved" -ge 15 ] && [ "$moved" -le 90 ] || fail "the ship moved $moved pixels left in 0.25 s ($x0 -> $x1)"
xdotool keydown Up; sleep 0.2; xdotool keyup Up
sleep 0.3
screenshot up
read -r _ y2 <<<"$(ship_at up)"
[ "$y2" -lt "$y1" ] || fail "Up did not move the ship ($y1 -> $y2)"

# Escape ends the game and z starts the file again.
press Escape
sleep 1
still_running || fail "Escape ended the program, not the game"
press z
sleep 0.5
press z
sleep 2
still_running || fail "z ended the program"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end the program"
# Standard output reaches its file when the program ends.
[ "$(grep -c ' start$' "$work/stdout.txt")" -ge 2 ] || fail "z did not start the file again"
echo "damaged files: ok"
