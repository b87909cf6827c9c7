#!/usr/bin/env bash
# The Windows zip, unzipped as a player would and started under Wine: the
# folder is complete, its programs stripped, and the game opens its window.
source "$(dirname "$0")/lib.sh"
zip=$packages/torvex-$version-windows-x64.zip
[ -f "$zip" ] || fail "no $zip"
unpack "$zip"
check_folder "$folder" torvex.exe
[ -f "$folder/setup.exe" ] || fail "no setup.exe"
for program in torvex.exe setup.exe; do
  ! x86_64-w64-mingw32-objdump -h "$folder/$program" | grep -q '\.debug_' || fail "$program is not stripped"
done
grep -q $'\r$' "$folder/README.txt" || fail "the read-me has no CRLF line ends"

set -- "$folder" "$work/run" "$work/prefix" ""
bash "$source_dir/tests/wine/make_prefix.sh" "$work/prefix"
source "$source_dir/tests/wine/lib.sh"
start_wine_game
# A first start asks for the player's name.
await_ink name $wx $((wy + 250)) 280 12 50 >/dev/null || fail "no name prompt; $(log "$work/game" stderr.txt)"
grep -qx "init done." <(log "$work/game" stdout.txt) || fail "no start-up lines: $(log "$work/game" stdout.txt)"
close_game
[ "$exit_status" -eq 0 ] || fail "status $exit_status"
echo "zip: ok"
