#!/usr/bin/env bash
# setup on Linux, in a temporary HOME with the real freedesktop.org tools:
# ".bml" files get our MIME type and our desktop file as their default, and
# the desktop file's Exec line, run from another folder as a file manager
# runs it, starts the game in its own folder on a copy of the file.
source "$(dirname "$0")/lib.sh"
# Blanks, a dollar, a quote and a backslash in the folder: the Exec line
# must quote the path and escape every one of them. (xdg-open without a
# desktop environment cannot start such a path at all: it splits the line at
# blanks; GLib, which file managers use, reads it right.)
folder="$work/my \$games \"100\" \\ x/torvex"
mkdir -p "$(dirname "$folder")" "$work/downloads" "$work/home"
mv "$work/game" "$folder"
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
desktop_file=$HOME/.local/share/applications/torvex.desktop

for run in first second; do
  out=$(cd "$work/downloads" && "$folder/setup") || fail "$run run: status $?"
  [ "$out" = "たぶんうまくいきました。" ] || fail "$run run printed '$out'"
done
[ "$(grep -c '^application/x-torvex-bml=' "$HOME/.config/mimeapps.list")" -eq 1 ] || fail "not one default: $(cat "$HOME/.config/mimeapps.list")"

write_upward_bml "$work/downloads/upward.bml"
[ "$(xdg-mime query filetype "$work/downloads/upward.bml")" = application/x-torvex-bml ] ||
  fail "filetype: $(xdg-mime query filetype "$work/downloads/upward.bml")"
[ "$(xdg-mime query default application/x-torvex-bml)" = torvex.desktop ] ||
  fail "default: $(xdg-mime query default application/x-torvex-bml)"

# GLib reads the Exec line as GNOME's file manager does, quoting included.
(cd "$work/downloads" && exec gio launch "$desktop_file" "$work/downloads/upward.bml" >"$work/stdout.txt" 2>"$work/stderr.txt")
window=$(timeout 20 xdotool search --sync --name mirelune | head -n1) || fail "no window: $(cat "$work/stderr.txt")"
game_pid=$(xdotool getwindowpid "$window")
[ "$(readlink "/proc/$game_pid/cwd")" = "$folder" ] || fail "the game runs in $(readlink "/proc/$game_pid/cwd")"
# The boss alone leaves under 200 dots of ink there.
ink=$(await_ink opened 0 0 300 200 600) || fail "only $ink dots of ink: no bullets; $(cat "$work/stderr.txt")"
cmp -s "$work/downloads/upward.bml" "$folder/user/upward.bml" || fail "the file was not copied into user/"
grep -qxF "copy from '$work/downloads/upward.bml' to 'user/upward.bml'" "$work/stdout.txt" || fail "no copy line: $(cat "$work/stdout.txt")"
python3 "$(dirname "$0")/close_window.py" "$window"
for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$game_pid" 2>/dev/null || fail "closing the window did not end the game"
game_pid=""

# A folder with nothing to quote: its Exec line names the program bare, so
# xdg-open without a desktop environment (its generic mode, which keeps any
# quotes as part of the program's name) starts the game too.
plain="$work/plain/torvex"
mkdir -p "$work/plain"
cp -r "$folder" "$plain"
rm -f "$plain/user/upward.bml"
(cd "$work/downloads" && "$plain/setup" >/dev/null) || fail "plain folder: setup status $?"
grep -qxF "Exec=$plain/torvex %f" "$desktop_file" || fail "plain folder: $(grep ^Exec "$desktop_file")"
(cd "$work/downloads" && exec xdg-open "$work/downloads/upward.bml" >"$work/stdout.txt" 2>"$work/stderr.txt") &
window=$(timeout 20 xdotool search --sync --name mirelune | head -n1) || fail "xdg-open: no window: $(cat "$work/stderr.txt")"
game_pid=$(xdotool getwindowpid "$window")
[ "$(readlink "/proc/$game_pid/cwd")" = "$plain" ] || fail "xdg-open: the game runs in $(readlink "/proc/$game_pid/cwd")"
await_ink generic 0 0 300 200 600 >/dev/null || fail "xdg-open: no bullets; $(cat "$work/stderr.txt")"
cmp -s "$work/downloads/upward.bml" "$plain/user/upward.bml" || fail "xdg-open: the file was not copied into user/"
python3 "$(dirname "$0")/close_window.py" "$window"
for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
game_pid=""

# A "%" in the folder: no desktop can start it, and setup says so.
percent="$work/100% games/torvex"
mkdir -p "$work/100% games"
cp -r "$plain" "$percent"
set +e; err=$(cd "$work/downloads" && "$percent/setup" 2>&1 >/dev/null); status=$?; set -e
[ "$status" -eq 1 ] || fail "\"%\" folder: status $status"
grep -qF 'holds "%"' <<<"$err" || fail "\"%\" folder: no reason given: '$err'"
[ "$(tail -n1 <<<"$err")" = "なんか失敗しました。" ] || fail "\"%\" folder: printed '$err'"
grep -qxF "Exec=$plain/torvex %f" "$desktop_file" || fail "\"%\" folder: the desktop file was changed"

# Without a HOME there is nowhere to register: the failure text and status 1.
set +e; err=$(cd "$work/downloads" && env -u HOME "$folder/setup" 2>&1 >/dev/null); status=$?; set -e
[ "$status" -eq 1 ] || fail "no HOME: status $status"
[ "$(tail -n1 <<<"$err")" = "なんか失敗しました。" ] || fail "no HOME: printed '$err'"
echo "association: ok"
