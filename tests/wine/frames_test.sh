#!/usr/bin/env bash
# The same replay played by torvex.exe under Wine and by the Linux program:
# once it has run out, the frozen field and side panels must be the same
# pixels on both, in the normal size (drawn straight into the display) and
# at 800x600 (drawn in a buffer and stretched). The Windows display is
# RGB555 and the X display RGB565, so this holds only when every surface
# copied as it is has the display's format and every colour is one both
# show alike.
xvfb_screen=1024x768x16
source "$(dirname "$0")/lib.sh"
linux_game=$5
[ -x "$linux_game/torvex" ] || fail "no Linux game in $linux_game"

# A model replay cut to four seconds, in slot 0 of the replay list.
prepare() {
  rm -rf "$1/replay"
  mkdir -p "$1/replay"
  for f in bullets conf name rnd rndmax; do cp "$1/model/first-drops-$f.dat" "$1/replay/0-$f.dat"; done
  head -c 240 "$1/model/first-drops-input.dat" >"$1/replay/0-input.dat"
  echo "name = WIN" >>"$1/save/conf"
  sed -i "s/^normal_display = .*/normal_display = $2/" "$1/save/conf"
}

# frame FOLDER SIZE X Y COMMAND...: starts the game, opens the replay list,
# plays slot 0 and writes the picture of the window (at X, Y of the root)
# once two screenshots a second apart agree, the replay having run out.
frame() {
  local folder=$1 size=$2 x=$3 y=$4
  shift 4
  (cd "$folder" && exec "$@" >/dev/null 2>&1) &
  game_pid=$!
  find_window
  sleep 2
  tap() { xdotool keydown "$1"; sleep 0.12; xdotool keyup "$1"; sleep 0.4; }
  tap z; tap Next; tap z; sleep 0.3; tap z
  sleep 4
  local before="" now
  for _ in $(seq 20); do
    sleep 1
    screenshot now
    now=$(convert "$work/now.png" -crop "$size+$x+$y" +repage rgb:- | md5sum)
    [ "$now" = "$before" ] && break
    before=$now
  done
  [ "$now" = "$before" ] || fail "the picture never settled in $folder at $size"
  convert "$work/now.png" -crop "$size+$x+$y" +repage "$work/$(basename "$folder")-$size.png"
  kill "$game_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
}

rm -rf "$work/linux"
cp -r "$linux_game" "$work/linux"
for size in 600x450 800x600; do
  prepare "$work/game" "$size"
  prepare "$work/linux" "$size"
  frame "$work/game" "$size" $wx $wy wine torvex.exe
  frame "$work/linux" "$size" 0 0 ./torvex
  differ=$(compare -metric AE "$work/game-$size.png" "$work/linux-$size.png" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "at $size, $differ pixels differ between Wine and Linux (see $work)"
  [ "$(ink_in "game-$size" 0 0 100 100)" -gt 0 ] || fail "at $size the picture is empty"
done
echo "frames: ok"
