#!/usr/bin/env bash
# The computer at the controls: with "player_input" = "cpu" a pattern chosen
# from the list plays in the large layout, the ship moves with nobody at the
# keys, and the committee's vote octagons show in the lower left panel in
# its voters' colours.
source "$(dirname "$0")/lib.sh"

# count_colour SHOT X Y W H R,G,B: pixels of that colour in the rectangle,
# allowing for the rounding of a 16-bit screen (127 reads as 125).
count_colour() {
  convert "$work/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -fuzz 1% -fill black +opaque "rgb($6)" \
    -fill white -opaque "rgb($6)" -format '%[fx:int(mean*w*h+0.5)]' info:
}
step() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.35; }
# red_at SHOT X Y W: a red cursor row of width W at X,Y.
red_at() { [ "$(count_colour "$1" "$2" "$3" "$4" 12 255,0,0)" -gt 30 ]; }
# advance KEY SHOT TEST...: presses KEY until TEST (run on SHOT) holds. Keys
# are polled, so a loaded machine can miss a short press; it is repeated only
# after the screen has had over a second to change.
advance() {
  local key=$1 shot=$2
  shift 2
  for _ in 1 2 3; do
    step "$key"
    for _ in 1 2 3 4 5; do
      screenshot "$shot"
      "$@" "$shot" && return 0
      sleep 0.3
    done
  done
  fail "after $key the screen never showed $* (see $shot.png)"
}

sed -i 's/^player_input = .*/player_input = cpu/; s/^mode = .*/mode = 2/' "$work/game/save/conf"
grep -q '^player_input = cpu$' "$work/game/save/conf" || fail "no player_input line to change"
grep -q '^mode = 2$' "$work/game/save/conf" || fail "no mode line to change"
# The human votes first (red), the position voter second (orange, and it
# lifts the ship out of the bottom band), the veto last (yellow): with no
# bullet near, the veto's and the position voter's octagons coincide and
# the one drawn last shows.
printf 'human\nposition\nveto\n' >"$work/game/save/cpuconf"
# The bosses of "all patterns" play one that never fires: nothing can hit
# the ship or hide it while the test looks.
cat >"$work/game/bosses.d/quiet.xml" <<'XML'
<?xml version="1.0" ?>
<bulletml><action label="top"><wait>100000</wait></action></bulletml>
XML
printf 'Commands List\nbosses.d/quiet.xml\n' >"$work/game/bosses.d/main.act"

images="$work/game/bmp/default"
read -r w h <<<"$(identify -format '%w %h' "$images/ball_r.bmp")"
ship_colour=$(convert "$images/ball_r.bmp" -format "%[pixel:p{$((w / 2)),$((h / 2))}]" info:)
ship_hex=$(convert "$images/ball_r.bmp" -format "%[hex:p{$((w / 2)),$((h / 2))}]" info:)
for other in "$images"/ball_*.bmp; do
  [ "$other" = "$images/ball_r.bmp" ] && continue
  ! convert "$other" txt:- | grep -qi "#$ship_hex" || fail "$(basename "$other") has the ship's middle colour"
done
# ship_at SHOT: where the ship's middle pixel is in the field (drawn from 10,
# 10), found by a colour no bullet image has (checked above); empty if none.
ship_at() {
  convert "$work/$1.png" -crop 300x400+10+10 +repage -fuzz 1% -fill black +opaque "$ship_colour" -fill white \
    -opaque "$ship_colour" -trim -format '%X %Y' info: 2>/dev/null | tr -d '+' | grep -v -- '-1'
}
ship_shown() { [ -n "$(ship_at "$1")" ]; }
mode_on_select() { red_at "$1" 150 240 110; }
list_on_first() { red_at "$1" 22 22 200; }
page_shown() { red_at "$1" 20 30 150; }

# A player is known already, so the first screen is the title.
echo "name = CPU" >>"$work/game/save/conf"
start_game
sleep 1.5
advance z mode mode_on_select     # title: the saved mode is SELECT
advance z list list_on_first      # the pattern list
advance z page page_shown         # the first entry's settings page
advance z first ship_shown        # the game, in the large layout
sleep 1
screenshot later

# The ship starts centred at (150, 350). Nobody has touched a key since the
# game began, yet it has moved.
start_x=$(( (300 - w) / 2 + w / 2 ))
start_y=$(( (700 - h) / 2 + h / 2 ))
read -r x y <<<"$(ship_at later)"
[ -n "$y" ] && [ "$y" -ge 0 ] || fail "no ship in the field"
[ "$x $y" != "$start_x $start_y" ] || fail "the ship did not move by itself"

# The panel's inner rectangle (325, 238, 148 x 200) shows the veto's octagon;
# holding button 0 and a direction gives the human voter its say, and its
# octagon reaches out beyond the others.
[ "$(count_colour later 325 238 148 200 255,255,0)" -gt 20 ] || fail "no yellow octagon (veto) in the lower left panel"
xdotool keydown z keydown Right
sleep 0.5
screenshot pushed
xdotool keyup Right keyup z
[ "$(count_colour pushed 325 238 148 200 255,0,0)" -gt 20 ] || fail "no red octagon (human) in the lower left panel"
[ "$(count_colour pushed 325 238 148 200 255,255,0)" -gt 20 ] || fail "the veto's octagon is gone"
read -r px py <<<"$(ship_at pushed)"
[ "$px" -gt "$x" ] || fail "the human voter did not push the ship right ($x -> $px)"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end the program"
echo "computer play: ok"
