# Shared by the display tests: a private Xvfb, the game started in a copy of
# the game folder, key presses long enough for a polling game to see them,
# and pixel reads from screenshots.
set -euo pipefail
game_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cp -r "$game_dir" "$work/game"

fail() { echo "FAIL: $*" >&2; exit 1; }

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 "${xvfb_screen:-800x600x16}" -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# A loaded machine can take Xvfb more than 5 s to start.
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# start_game ARGS...: runs the game in the copied folder, stdout and stderr to files.
start_game() {
  (cd "$work/game" && exec ./torvex "$@" >"$work/stdout.txt" 2>"$work/stderr.txt") &
  game_pid=$!
  window=$(timeout 20 xdotool search --sync --name mirelune | head -n1) || fail "no window"
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 5 5
}

press() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; }

# wait_exit SECONDS: waits for the game to end and sets exit_status.
wait_exit() {
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      set +e; wait "$game_pid"; exit_status=$?; set -e
      game_pid=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}

still_running() { kill -0 "$game_pid" 2>/dev/null; }

screenshot() { import -window root "$work/$1.png"; }

# ink_in SHOT X Y W H: number of non-black pixels in the rectangle.
ink_in() {
  convert "$work/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -threshold 1% -format '%[fx:int(mean*w*h+0.5)]' info:
}

# await_ink SHOT X Y W H MIN: takes screenshots (for up to 15 s, so a loaded
# machine is no failure) until the rectangle holds more than MIN dots of
# ink; prints the last count and fails when it never did.
await_ink() {
  local ink=0
  for _ in $(seq 30); do
    screenshot "$1"
    ink=$(ink_in "$1" "$2" "$3" "$4" "$5")
    [ "$ink" -gt "$6" ] && { echo "$ink"; return 0; }
    sleep 0.5
  done
  echo "$ink"
  return 1
}

# count_colour SHOT X Y W H R,G,B: pixels of that colour in the rectangle,
# allowing for the rounding of a 16-bit screen (127 reads as 123 or 125).
count_colour() {
  convert "$work/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -fuzz 3% -fill black +opaque "rgb($6)" \
    -fill white -opaque "rgb($6)" -format '%[fx:int(mean*w*h+0.5)]' info:
}
# red_row SHOT X Y0 SPACING N: the index of the list row drawn in red (the
# cursor), or -1.
red_row() {
  for k in $(seq 0 $(($5 - 1))); do
    if [ "$(count_colour "$1" "$2" $(($3 + k * $4)) 100 12 255,0,0)" -gt 30 ]; then echo "$k"; return; fi
  done
  echo -1
}

# A header-layout pattern that fires upwards only, so the ship is never hit
# and the field fills with bullets above the boss.
# upward_bulletml TIMES SPEED WAIT: a document that fires TIMES shots upwards
# only, one every WAIT turns, so the ship is never hit and a test decides when
# each game ends.
upward_bulletml() {
  cat <<XML
<?xml version="1.0" ?>
<bulletml>
<action label="top">
 <repeat><times>$1</times><action>
  <fire><direction type="absolute">\$rand*120-60</direction><speed>$2</speed><bullet/></fire>
  <wait>$3</wait>
 </action></repeat>
</action>
</bulletml>
XML
}
write_upward_bml() {
  { printf 'user\nUpward\nfires upwards only\nnone\n'; upward_bulletml 99999 1 1; } >"$1"
}
