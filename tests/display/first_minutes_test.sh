#!/usr/bin/env bash
# A newcomer's first minutes, keys held as people hold them (0.12 to 0.25 s):
# the name typed letter by letter, one row per tap and several for a held
# key, the title's start line, a hit that shows the ship ringed and what to
# press (large and small layout), ENGLISH shown at once and then on every
# screen visited, SPECIAL greying the options it overrides, and tools/play
# opening the title or playing a file.
source "$(dirname "$0")/lib.sh"
game=$work/game

red=255,0,0
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.3; }
tap() { hold "$1" 0.15; }
# await SHOT TEST ARGS...: screenshots for up to 10 s until TEST SHOT ARGS holds.
await() {
  local shot=$1 test=$2
  shift 2
  for _ in $(seq 20); do
    screenshot "$shot"
    "$test" "$shot" "$@" && return 0
    sleep 0.5
  done
  return 1
}
inked() { [ "$(ink_in "$1" "$2" "$3" "$4" "$5")" -gt "$6" ]; }
# greyed SHOT: the options page's first row (LEVEL) drawn grey.
greyed() { [ "$(count_colour "$1" 22 22 60 12 127,127,127)" -gt 20 ]; }
# ringed SHOT X Y: yellow on all four sides of the ship centred at X,Y.
ringed() {
  for d in "0 -10" "0 9" "-10 0" "9 0"; do
    set -- "$1" "$2" "$3" $d
    [ "$(count_colour "$1" $(($2 + $4 - 1)) $(($3 + $5 - 1)) 3 3 255,255,0)" -gt 0 ] || return 1
  done
}

# A first start: no player yet. The boss aims slow shots straight at the
# ship, which nobody steers, so every game ends with a hit on the ship where
# it starts (field 150,350).
sed -i '/^name *=/d' "$game/save/conf"
rm -rf "$game/save/names" "$game/save/score.dat" "$game/replay"
mkdir -p "$game/replay"
cat >"$game/bosses.d/aimed.xml" <<'XML'
<?xml version="1.0" ?>
<bulletml><action label="top"><repeat><times>9999</times><action>
 <fire><direction type="aim">0</direction><speed>2</speed><bullet/></fire><wait>20</wait>
</action></repeat></action></bulletml>
XML
printf 'Commands Random\nbosses.d/aimed.xml\n' >"$game/bosses.d/main.act"

start_game
sleep 1.5
# A, then the next cell and B, then the last and C.
hold Down 0.12
hold Right 0.2
hold Down 0.25; hold Down 0.15
hold Right 0.12
hold Down 0.2; hold Down 0.25; hold Down 0.12
hold z 0.2
sleep 1
[ "$(cat "$game/save/names" 2>/dev/null)" = "ABC" ] || fail "name entry stored '$(cat "$game/save/names" 2>/dev/null)', not ABC"

# The title's start line names the key even with English off.
await title inked 84 250 40 12 20 || fail "no start line on the title"
tap z
await mode inked 150 180 60 12 30 || fail "no mode menu"
sleep 0.3
hold Down 0.25
screenshot one
[ "$(red_row one 150 180 30 7)" -eq 1 ] || fail "one press moved the cursor to row $(red_row one 150 180 30 7)"
hold Down 1
screenshot held
[ "$(red_row held 150 180 30 7)" -ge 4 ] || fail "holding Down for 1 s reached only row $(red_row held 150 180 30 7)"
tap Prior
screenshot top
[ "$(red_row top 150 180 30 7)" -eq 0 ] || fail "page up did not reach NORMAL"

# NORMAL: the hit shows the ship ringed (field 150,350 is 160,360 on the
# large layout) and the line in the message bar.
tap z
await hit ringed 160 360 || fail "no ring around the hit ship in NORMAL (see hit.png)"
[ "$(ink_in hit 90 422 200 12)" -gt 50 ] || fail "no line saying what to press in the message bar"
tap z
sleep 0.5
tap 3            # the replay, for the REPLAY list later
screenshot saved
[ "$(ink_in saved 10 369 285 20)" -gt 50 ] || fail "no saved line"
[ "$(count_colour saved 8 360 1 40 255,255,255)" -eq 40 ] || fail "saving cut into the field's frame"
tap z
await title2 inked 84 250 40 12 20 || fail "no title after the game"
tap z; sleep 0.5
tap Down
tap z
# SIMPLE: no message bar, so the line goes across the top of the field.
await small ringed 150 350 || fail "no ring around the hit ship in SIMPLE (see small.png)"
[ "$(ink_in small 60 3 150 12)" -gt 50 ] || fail "no line across the field in SIMPLE"
tap z; sleep 0.5
tap z
await title3 inked 84 250 40 12 20 || fail "no title after the second game"
tap z; sleep 0.5

# CONFIG (row 4 from SIMPLE), ENGLISH is its ninth row. Turned on, the
# rows show their glosses at once: LEVEL's after x = 20 + 6 bytes (and the
# last glyph's halo).
tap Down; tap Down; tap Down
screenshot at_config
[ "$(red_row at_config 150 180 30 7)" -eq 4 ] || fail "the cursor is not on CONFIG"
tap z
await config inked 20 30 30 12 20 || fail "no CONFIG page"
[ "$(ink_in config 62 30 50 12)" -eq 0 ] || fail "a gloss shows before ENGLISH is on"
for _ in 1 2 3 4 5 6 7 8; do tap Down; done
screenshot on_english
[ "$(count_colour on_english 20 190 40 12 $red)" -gt 20 ] || fail "the cursor is not on ENGLISH"
tap Right
await english inked 62 30 50 12 20 || fail "turning ENGLISH on did not show the glosses at once"
grep -q '^english = on$' "$game/save/conf" && fail "the page was left before its save"

# The ranking: the headings' glosses below them and the prompt's beside it.
tap x
await mode2 inked 150 180 60 12 30 || fail "no mode menu after CONFIG"
tap Down
tap z
await ranking inked 10 66 80 12 20 || fail "no English under the ranking heading"
[ "$(ink_in ranking 178 330 80 12)" -gt 20 ] || fail "no English beside the ranking's prompt"
tap z
sleep 0.5
# The REPLAY list's heading: the gloss after "リプレイ ".
tap Down
tap z
await replays inked 64 70 40 12 20 || fail "no English in the REPLAY list's heading"
tap x
sleep 0.5
# SELECT, the all-patterns entry, its options page: LEVEL's gloss, then
# SPECIAL on greys LEVEL (row 0) and says why.
tap Up; tap Up; tap Up; tap Up
screenshot at_select
[ "$(red_row at_select 150 180 30 7)" -eq 2 ] || fail "the cursor is not on SELECT"
tap z
await list inked 22 22 60 12 20 || fail "no pattern list"
tap z
await options inked 64 22 40 12 20 || fail "no English on the options page"
tap Down
tap Right
await special greyed || fail "SPECIAL on did not grey the LEVEL row"
[ "$(ink_in special 22 322 270 12)" -gt 50 ] || fail "no description on the SPECIAL row"
tap Up
screenshot unused
[ "$(count_colour unused 22 322 270 12 255,255,255)" -gt 50 ] || fail "no description for the greyed row"
compare -metric AE "$work/special.png[270x12+22+322]" "$work/unused.png[270x12+22+322]" null: 2>/dev/null && \
  fail "the greyed row's description does not say why"
# The game it starts ends with a hit; the after-game screen speaks English.
tap z
await stopped ringed 160 360 || fail "no ring after the special game"
[ "$(ink_in stopped 90 422 200 12)" -gt 50 ] || fail "no line after the special game"
tap z
await after inked 140 392 150 12 20 || fail "no English on the after-game x line"
[ "$(ink_in after 178 330 80 12)" -gt 20 ] || fail "no English on the after-game prompt"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end the program"

# tools/play, with the build stubbed and this game folder as its build: no
# argument opens the title; a file is played at once.
repo=$work/repo
mkdir -p "$repo/tools" "$repo/build" "$work/bin"
cp "$(dirname "$0")/../../tools/play" "$repo/tools/play"
printf '#!/bin/sh\nexit 0\n' >"$repo/tools/deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$repo/tools/play" "$repo/tools/deps" "$work/bin/cmake"
ln -s "$game" "$repo/build/game"
play() {
  (cd "$work" && PATH="$work/bin:$PATH" exec "$repo/tools/play" "$@" >"$work/play.txt" 2>&1) &
  game_pid=$!
  window=$(timeout 20 xdotool search --sync --name mirelune | head -n1) || fail "tools/play opened no window"
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 5 5
}
play
await play_title inked 75 100 150 60 100 || fail "tools/play did not open the title"
[ "$(ink_in play_title 84 250 40 12)" -gt 20 ] || fail "tools/play: no start line on the title"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end tools/play's game"
upward_bulletml 400 1.5 3 >"$work/upward.xml"
play upward.xml
await play_file inked 0 0 300 200 40 || fail "tools/play FILE did not play the file"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end tools/play's game"
echo "first minutes: ok"
