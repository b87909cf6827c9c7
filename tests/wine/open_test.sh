#!/usr/bin/env bash
# Opening a ".bml" file through the association, from another folder, the way
# a double click does: torvex.exe starts, moves into its own folder, copies
# the file into user/ and plays it.
source "$(dirname "$0")/lib.sh"
folder="$work/my games/torvex"
mkdir -p "$work/my games" "$work/downloads"
mv "$work/game" "$folder"
run_setup "$folder"
[ "$setup_status" -eq 0 ] || fail "setup: status $setup_status, $message"

write_upward_bml "$work/downloads/upward.bml"
(cd "$work/downloads" && wine start /unix "$work/downloads/upward.bml") || fail "wine start failed"
find_window
# The boss alone leaves under 200 dots of ink there.
ink=$(await_ink opened $wx $wy 300 200 600) || fail "only $ink dots of ink: no bullets; $(log "$folder" stderr.txt)"
cmp -s "$work/downloads/upward.bml" "$folder/user/upward.bml" || fail "the file was not copied into user/"
source_path=$(wine winepath -w "$work/downloads/upward.bml" 2>/dev/null | tr -d '\r' | tr '\\' /)
grep -qxF "copy from '$source_path' to 'user/upward.bml'" <(log "$folder" stdout.txt) ||
  fail "no copy line: $(log "$folder" stdout.txt)"
python3 "$(dirname "$0")/../display/close_window.py" "$window"
for _ in $(seq 100); do xdotool search --name mirelune >/dev/null || break; sleep 0.1; done
! xdotool search --name mirelune >/dev/null || fail "closing the window did not end the game"
echo "open: ok"
