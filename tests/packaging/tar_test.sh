#!/usr/bin/env bash
# The Linux folder, unpacked as a player would and started from another
# folder: complete, stripped, and the game runs in its own folder.
source "$(dirname "$0")/lib.sh"
tarball=$packages/torvex-$version-linux-x86_64.tar.gz
[ -f "$tarball" ] || fail "no $tarball"
unpack "$tarball"
check_folder "$folder" torvex
for program in torvex torvex-lab setup; do
  [ -x "$folder/$program" ] || fail "no $program"
  ! objdump -h "$folder/$program" | grep -q '\.debug_' || fail "$program is not stripped"
done

set -- "$folder" "$work/run"
source "$source_dir/tests/display/lib.sh"
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && exec "$work/game/torvex" >"$work/stdout.txt" 2>"$work/stderr.txt") &
game_pid=$!
window=$(timeout 20 xdotool search --sync --name mirelune | head -n1) || fail "no window: $(cat "$work/stderr.txt")"
[ "$(readlink "/proc/$game_pid/cwd")" = "$work/game" ] || fail "the game runs in $(readlink "/proc/$game_pid/cwd")"
await_ink name 0 250 280 12 50 >/dev/null || fail "no name prompt; $(cat "$work/stderr.txt")"
python3 "$source_dir/tests/display/close_window.py" "$window"
wait_exit 10 || fail "closing the window did not end the game"
[ "$exit_status" -eq 0 ] || fail "status $exit_status"
echo "tar: ok"
