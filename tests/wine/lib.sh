# Shared by the Wine tests. Arguments: GAME_DIR WORK PREFIX HELPERS. Adds to
# the display tests' private Xvfb and game folder copy the run's Wine prefix
# and the helpers built beside these tests.
source "$(dirname "${BASH_SOURCE[0]}")/../display/lib.sh"
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
helpers=$4
# With no window manager, Wine puts a window's inside at +3+22 of the root.
wx=3
wy=22
wine_cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  cleanup
}
trap wine_cleanup EXIT

# run_setup FOLDER: runs setup.exe in FOLDER and answers its message box;
# sets setup_status and message (the box's title and text, one line each).
run_setup() {
  (cd "$1" && exec wine setup.exe) &
  local pid=$!
  message=$(wine "$helpers/msgbox_answer.exe" 20 | tr -d '\r') || fail "setup showed no message box"
  set +e; wait "$pid"; setup_status=$?; set -e
}

# reg_default KEY: the default value of HKEY_CLASSES_ROOT\KEY.
reg_default() {
  wine reg query "HKCR\\$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'
}

# find_window: waits for the game's window and gives it the keyboard.
find_window() {
  window=$(timeout 30 xdotool search --sync --name mirelune | head -n1) || fail "no window"
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 5 5
}

# start_wine_game ARGS...: torvex.exe in the copied folder, with the variables
# of game_env added to its environment. SDLmain writes its standard streams to
# stdout.txt and stderr.txt beside the program.
game_env=()
start_wine_game() {
  (cd "$work/game" && exec env "${game_env[@]}" wine torvex.exe "$@") &
  game_pid=$!
  find_window
}

# close_game: closes the window as a window manager would; sets exit_status.
close_game() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/../display/close_window.py" "$window"
  wait_exit 10 || fail "closing the window did not end the game"
}

log() { tr -d '\r' <"$1/$2"; }
