#!/usr/bin/env bash
# A Western Windows (code page 1252) and names it cannot spell: the game
# folder "My ゲーム フォルダ", started directly from elsewhere and through a
# double-clicked ".bml"; a pattern named in Japanese in user/; and a second
# copy of the game in another folder, which must run on its own files even
# though setup registered the first.
source "$(dirname "$0")/lib.sh"
mkdir -p "$work/locale"
localedef -i en_US -f UTF-8 "$work/locale/en_US.UTF-8" >/dev/null 2>&1 || true
[ -d "$work/locale/en_US.UTF-8" ] || fail "cannot make the en_US.UTF-8 locale"
wineserver -k 2>/dev/null || true
wineserver -w
{ export LOCPATH="$work/locale" LC_ALL=en_US.UTF-8; } 2>/dev/null  # bash itself has no such locale

folder="$work/My ゲーム フォルダ"
second="$work/second copy"
mv "$work/game" "$folder"
echo "name = WIN" >>"$folder/save/conf"
cp -r "$folder" "$second"
write_upward_bml "$folder/user/上向きの弾.bml"
write_upward_bml "$second/user/only-here.bml"
mkdir -p "$work/elsewhere"

# start_in FOLDER ARGS...: torvex.exe of FOLDER, started from another folder.
start_in() {
  local program="$1/torvex.exe"
  shift
  (cd "$work/elsewhere" && exec wine "$program" "$@") &
  game_pid=$!
  find_window
}

# Directly, with no argument: the title, and the Japanese-named pattern listed.
start_in "$folder"
await_ink title $((wx + 75)) $((wy + 100)) 150 60 100 >/dev/null || fail "no title; $(log "$folder" stderr.txt)"
grep -qxF "user/上向きの弾.bml: user defined bullet" <(log "$folder" stdout.txt) ||
  fail "user/上向きの弾.bml is not listed: $(log "$folder" stdout.txt)"
close_game
[ "$exit_status" -eq 0 ] || fail "title: status $exit_status; $(log "$folder" stderr.txt)"

# The pattern named in Japanese plays.
start_in "$folder" 'user\上向きの弾.bml'
await_ink japanese $wx $wy 300 200 600 >/dev/null || fail "上向きの弾.bml: no bullets; $(log "$folder" stderr.txt)"
close_game
[ "$exit_status" -eq 0 ] || fail "上向きの弾.bml: status $exit_status"

# By double-click, once setup has registered the folder.
run_setup "$folder"
[ "$setup_status" -eq 0 ] || fail "setup: status $setup_status, $message"
mkdir -p "$work/ダウンロード"
write_upward_bml "$work/ダウンロード/落とした弾.bml"
(cd "$work/elsewhere" && wine start /unix "$work/ダウンロード/落とした弾.bml") || fail "wine start failed"
find_window
await_ink opened $wx $wy 300 200 600 >/dev/null || fail "opened: no bullets; $(log "$folder" stderr.txt)"
cmp -s "$work/ダウンロード/落とした弾.bml" "$folder/user/落とした弾.bml" || fail "the opened file was not copied into user/"
! grep -qF "warn: .bml files open in" <(log "$folder" stderr.txt) || fail "the registered copy warns about itself"
python3 "$(dirname "$0")/../display/close_window.py" "$window"
for _ in $(seq 100); do xdotool search --name mirelune >/dev/null || break; sleep 0.1; done

# The second copy, with the first one registered: its own user/ and logs.
rm -f "$folder/stdout.txt" "$second/stdout.txt"
start_in "$second"
await_ink second $((wx + 75)) $((wy + 100)) 150 60 100 >/dev/null || fail "second copy: no title"
grep -qxF "user/only-here.bml: user defined bullet" <(log "$second" stdout.txt) ||
  fail "the second copy does not run on its own files: $(log "$second" stdout.txt 2>&1)"
[ ! -e "$folder/stdout.txt" ] || fail "the second copy wrote into the first one's folder"
grep -qF "warn: .bml files open in the game in " <(log "$second" stderr.txt) ||
  fail "the second copy does not say where double-clicked files go: $(log "$second" stderr.txt)"
close_game
[ "$exit_status" -eq 0 ] || fail "second copy: status $exit_status"
echo "unicode: ok"
