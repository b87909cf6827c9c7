#!/usr/bin/env bash
# torvex.exe under Wine: --version, the title screen, a broken pattern
# reaching the error screen, and the Windows forms of a ".bml" argument (a
# drive path, a user\ path, and a Shift-JIS name on a Japanese system).
source "$(dirname "$0")/lib.sh"
game=$work/game

set +e; (cd "$game" && wine torvex.exe --version); status=$?; set -e
[ "$status" -eq 0 ] || fail "--version: status $status"
[ "$(log "$game" stdout.txt)" = "torvex version ?" ] || fail "--version printed '$(log "$game" stdout.txt)'"

# No argument: the menus, starting with the title and its logo (for a known
# player: a first start without one asks for a name).
echo "name = WIN" >>"$game/save/conf"
start_wine_game
await_ink title $((wx + 75)) $((wy + 100)) 150 60 100 >/dev/null || fail "no logo on the title screen; $(log "$game" stderr.txt)"
close_game
[ "$exit_status" -eq 0 ] || fail "title screen: status $exit_status"

printf '<?xml version="1.0" ?>\n<bulletml>\n<action label="top">\n' >"$game/bosses.d/broken.xml"
start_wine_game bosses.d/broken.xml
await_ink error $wx $((wy + 50)) 300 12 50 >/dev/null || fail "no kind line at y=50"
still_running || fail "the error screen did not wait"
[ "$(ink_in error $wx $((wy + 200)) 300 12)" -gt 50 ] || fail "no press-a-button line at y=200"
grep -q "^BulletML Error occured$" <(log "$game" stderr.txt) || fail "not logged: $(log "$game" stderr.txt)"
press z
wait_exit 10 || fail "z did not end the error screen"
[ "$exit_status" -eq 1 ] || fail "error screen: status $exit_status"

# C:\dir\x.bml: read through the drive path, copied into user/.
mkdir -p "$WINEPREFIX/drive_c/dir"
write_upward_bml "$WINEPREFIX/drive_c/dir/x.bml"
rm -f "$game/stdout.txt"
start_wine_game 'C:\dir\x.bml'
await_ink drive $wx $wy 300 200 600 >/dev/null || fail "C:\\dir\\x.bml: no bullets; $(log "$game" stderr.txt)"
cmp -s "$WINEPREFIX/drive_c/dir/x.bml" "$game/user/x.bml" || fail "C:\\dir\\x.bml was not copied into user/"
grep -qxF "copy from 'C:/dir/x.bml' to 'user/x.bml'" <(log "$game" stdout.txt) || fail "no copy line: $(log "$game" stdout.txt)"
close_game
[ "$exit_status" -eq 0 ] || fail "C:\\dir\\x.bml: status $exit_status"

# user\x.bml already is the copy: played where it is, nothing copied.
rm -f "$game/stdout.txt"
start_wine_game 'user\x.bml'
await_ink user $wx $wy 300 200 600 >/dev/null || fail "user\\x.bml: no bullets; $(log "$game" stderr.txt)"
! grep -q "^copy from" <(log "$game" stdout.txt) || fail "user\\x.bml was copied: $(log "$game" stdout.txt)"
close_game
[ "$exit_status" -eq 0 ] || fail "user\\x.bml: status $exit_status"
# On a Japanese Windows the code page is 932, where "ソ" is 0x83 0x5C: the
# name must reach the game whole (it takes names from the wide API and holds
# them as UTF-8), and the catalogue must find the copy under the same name
# when it lists user/. Wine takes its code page from the
# locale, made here from Debian's locale sources into a private folder.
mkdir -p "$work/locale"
localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" >/dev/null 2>&1 || true
[ -d "$work/locale/ja_JP.UTF-8" ] || fail "cannot make the ja_JP.UTF-8 locale"
# The code page is chosen as Wine starts, so the running server goes first.
wineserver -k 2>/dev/null || true
wineserver -w
game_env=(LOCPATH="$work/locale" LC_ALL=ja_JP.UTF-8)
mkdir -p "$WINEPREFIX/drive_c/ソフト"
write_upward_bml "$WINEPREFIX/drive_c/ソフト/ソ.bml"
rm -f "$game/stdout.txt"
start_wine_game 'C:\ソフト\ソ.bml'
await_ink japanese $wx $wy 300 200 600 >/dev/null || fail "ソ.bml: no bullets; $(log "$game" stderr.txt)"
out=$(log "$game" stdout.txt)
cmp -s "$WINEPREFIX/drive_c/ソフト/ソ.bml" "$game/user/ソ.bml" || fail "ソ.bml was not copied into user/: $out"
grep -qxF "copy from 'C:/ソフト/ソ.bml' to 'user/ソ.bml'" <<<"$out" || fail "no copy line: $out"
grep -qxF "user/ソ.bml: user defined bullet" <<<"$out" || fail "the catalogue did not list user/ソ.bml: $out"
close_game
[ "$exit_status" -eq 0 ] || fail "ソ.bml: status $exit_status"
echo "game: ok"
