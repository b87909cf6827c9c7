#!/usr/bin/env bash
# The loop a new player goes through: the first start asks for a name, a
# normal game shows the seconds in the message bar, Escape leads to the
# ranking with the new result in red, 3 saves the replay, and the REPLAY
# list plays it back. Checked by pixels and by the files written.
source "$(dirname "$0")/lib.sh"
game=$work/game

# A first start: no player yet, nothing saved.
sed -i '/^name *=/d' "$game/save/conf"
rm -rf "$game/save/names" "$game/save/score.dat" "$game/replay"
mkdir -p "$game/replay"
# A boss that only fires upwards, so the ship lives as long as the test wants.
upward_bulletml 9999 1.5 3 >"$game/bosses.d/upward.xml"
printf 'Commands Random\nbosses.d/upward.xml\n' >"$game/bosses.d/main.act"

# A press as a person taps: held 0.15 s, which moves a menu once.
tap() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.3; }

# red_in SHOT X Y W H: number of pure red pixels in the rectangle.
red_in() {
  convert "$work/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -fill black -fuzz 2% +opaque "#ff0000" \
    -threshold 1% -format '%[fx:int(mean*w*h+0.5)]' info:
}

start_game
sleep 1.5
screenshot entry
[ "$(ink_in entry 10 250 280 12)" -gt 50 ] || fail "no name prompt"
[ "$(red_in entry 200 304 8 12)" -gt 0 ] || fail "no red marker under the first cell"
tap Down; tap Down; tap z
sleep 1
[ "$(cat "$game/save/names")" = "B" ] || fail "save/names holds $(cat "$game/save/names")"
screenshot title
[ "$(ink_in title 75 100 150 60)" -gt 100 ] || fail "no title logo after the name"

press z; sleep 0.5   # the mode menu
grep -q '^name = B$' "$game/save/conf" || fail "the name is not in save/conf"
press z; started=$(date +%s.%N); sleep 2.5   # NORMAL
screenshot playing1
sleep 1.1
screenshot playing2
# The message bar (inside its frame) counts the seconds.
bar="12 420 296 18"
[ "$(ink_in playing1 $bar)" -gt 20 ] || fail "no status line"
[ "$(ink_in playing1 10 10 300 300)" -gt 20 ] || fail "no bullets in the normal game"
cmp -s <(convert "$work/playing1.png" -crop 296x18+12+420 +repage rgb:-) \
  <(convert "$work/playing2.png" -crop 296x18+12+420 +repage rgb:-) && fail "the seconds did not move on"

press Escape; played=$(awk "BEGIN { print $(date +%s.%N) - $started }"); sleep 0.5
press z; sleep 0.5
screenshot ranking
[ "$(red_in ranking 10 100 140 12)" -gt 20 ] || fail "the new first place is not red"
[ "$(red_in ranking 10 120 300 180)" -eq 0 ] || fail "red beyond the new place"
[ "$(wc -l <"$game/save/score.dat")" -eq 20 ] || fail "save/score.dat is not 20 lines"
head -n1 "$game/save/score.dat" | grep -q "^B	[0-9]*$" || fail "score.dat: $(head -n1 "$game/save/score.dat")"
[ "$(ink_in ranking 10 369 285 20)" -eq 0 ] || fail "the saved line shows before saving"
press 3; sleep 0.5
screenshot saved
[ "$(ink_in saved 10 369 285 20)" -gt 50 ] || fail "no saved line after pressing 3"
for f in input rnd rndmax bullets name conf; do
  [ -s "$game/replay/3-$f.dat" ] || fail "replay/3-$f.dat not written"
done

press z; sleep 0.8     # back to the menus: the title
press z; sleep 0.5     # the mode menu, on NORMAL
tap Next             # page down: REPLAY
press z; sleep 0.5
screenshot list
[ "$(ink_in list 10 100 120 12)" -gt 30 ] || fail "the replay list shows no slot 3"
[ "$(ink_in list 10 125 120 12)" -eq 0 ] || fail "the replay list shows a second slot"
cp "$game/save/score.dat" "$work/score-before-playback.dat"
press z; sleep 1.5
screenshot playback
[ "$(ink_in playback 10 10 300 300)" -gt 20 ] || fail "the playback shows no bullets"
still_running || fail "the program ended during the playback"
# Watching the replay to its end leads to the same ranking page, with the
# rankings as they were: no red place, no OUT line, the file untouched.
sleep "$played"
press z; sleep 0.8
screenshot after_playback
[ "$(ink_in after_playback 10 100 290 200)" -gt 100 ] || fail "no ranking page after the playback"
[ "$(red_in after_playback 0 100 300 212)" -eq 0 ] || fail "the ranking after the playback shows a new result"
cmp -s "$game/save/score.dat" "$work/score-before-playback.dat" || fail "the playback changed save/score.dat"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end the program"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
echo "after game: ok"
