#!/usr/bin/env bash
# The menus as a player meets them on a fresh game folder: title, mode menu,
# the pattern list in the large layout whose panels follow the cursor, the
# CONFIG page, and a changed setting that is saved and shown again at the
# next start.
source "$(dirname "$0")/lib.sh"

# count_colour SHOT X Y W H R,G,B: pixels of exactly that colour in the rectangle.
count_colour() {
  convert "$work/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -fill black +opaque "rgb($6)" \
    -fill white -opaque "rgb($6)" -format '%[fx:int(mean*w*h+0.5)]' info:
}
# A press as a person taps (0.15 s), after each screen has settled; lists are
# still walked by looking where the red cursor row is after every press, so
# a press a loaded machine misses is simply made again.
step() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.35; }
# go_to_row X Y0 SPACING N TARGET: presses Down or Up until the cursor is there.
go_to_row() {
  for _ in $(seq 12); do
    screenshot nav
    local at
    at=$(red_row nav "$1" "$2" "$3" "$4")
    [ "$at" -ge 0 ] || fail "no cursor row in the list at $1,$2"
    [ "$at" -eq "$5" ] && return 0
    if [ "$at" -lt "$5" ]; then step Down; else step Up; fi
  done
  fail "the cursor did not reach row $5"
}
red=255,0,0
white=255,255,255
# until_red KEY SHOT X Y W: presses KEY until the screen shows a red cursor
# row at X,Y (W wide), saved as SHOT. Key state is polled, so on a loaded
# machine a short press can be missed; a press is repeated only after the
# screen has had over a second to change.
until_red() {
  for _ in 1 2 3; do
    step "$1"
    for _ in 1 2 3 4 5; do
      screenshot "$2"
      [ "$(count_colour "$2" "$3" "$4" "$5" 12 $red)" -gt 30 ] && return 0
      sleep 0.3
    done
  done
  fail "after $1 no cursor row at $3,$4 (see $2.png)"
}

# A screenshot for the first pattern after the all-patterns entry (the key on
# line 9 of the catalogue), so the preview has something of its own to show.
mkdir -p "$work/game/shots"
first_key=$(sed -n 9p "$work/game/data/bosses.dat" | tr -d '\r')
convert -size 150x200 xc:"rgb(0,0,255)" "BMP3:$work/game/shots/$first_key.bmp"

# A player is known already: a first start without one asks for a name
# (tests/display/after_game_test.sh).
echo "name = MNU" >>"$work/game/save/conf"
start_game
sleep 1.5
screenshot title
[ "$(ink_in title 75 100 150 60)" -gt 100 ] || fail "no logo on the title screen"

until_red z mode 150 180 110
[ "$(count_colour mode 150 210 110 12 $red)" -eq 0 ] || fail "a second cursor row"

go_to_row 150 180 30 7 2
until_red z list 22 22 200
for point in "321 60" "592 60" "400 8" "321 150" "321 300" "484 300" "100 417"; do
  set -- $point
  [ "$(count_colour list "$1" "$2" 1 1 $white)" -eq 1 ] || fail "no white panel frame at $1,$2"
done
[ "$(count_colour list 8 10 1 300 $white)" -gt 290 ] || fail "no frame around the playfield"
logo_ink=$(ink_in list 322 237 150 100)
[ "$(count_colour list 322 237 150 200 0,0,255)" -eq 0 ] || fail "the preview shows a screenshot on the first entry"

go_to_row 22 22 16 12 1
screenshot moved
[ "$(count_colour moved 22 22 200 12 $red)" -eq 0 ] || fail "the old cursor row is still red"
[ "$(count_colour moved 330 240 140 190 0,0,255)" -gt 20000 ] || fail "the preview did not change to the screenshot"
compare -metric AE "$work/list.png[304x20+8+420]" "$work/moved.png[304x20+8+420]" null: 2>"$work/bar" && \
  fail "the message bar did not change"
compare -metric AE "$work/list.png[250x90+330+20]" "$work/moved.png[250x90+330+20]" null: 2>"$work/desc" && \
  fail "the description did not change"

until_red x back 150 240 110
go_to_row 150 180 30 7 4
until_red z config 20 30 150
grep -q "^level = 50$" "$work/game/save/conf" || fail "the shipped settings do not start at level 50"
for _ in 1 2 3; do
  step Right
  screenshot changed
  compare -metric AE "$work/config.png[40x12+220+30]" "$work/changed.png[40x12+220+30]" null: 2>/dev/null || break
done
until_red x left 150 300 110
level=$(sed -n 's/^level = //p' "$work/game/save/conf")
[ "${level:-0}" -gt 50 ] || fail "RIGHT did not raise the saved level: $(cat "$work/game/save/conf")"
grep -q "^mode = 4$" "$work/game/save/conf" || fail "the mode was not saved as CONFIG"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end the program"
[ "$exit_status" -eq 0 ] || fail "status $exit_status after closing the window"

# The next start shows the saved value where the last one left it.
start_game
sleep 1.5
until_red z mode2 150 300 110
until_red z again 20 30 150
compare -metric AE "$work/changed.png[40x12+220+30]" "$work/again.png[40x12+220+30]" null: 2>"$work/value" || \
  fail "the CONFIG page does not show the saved level ($(cat "$work/value") pixels differ)"
compare -metric AE "$work/config.png[40x12+220+30]" "$work/again.png[40x12+220+30]" null: 2>/dev/null && \
  fail "the value shown is still the old one"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end the program"
echo "menus: ok"
