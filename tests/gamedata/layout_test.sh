#!/usr/bin/env bash
# A build lays the data tree out again over a game folder someone has played
# in: the player's edits and files stay, the program's own files are renewed.
set -euo pipefail
cmake=$1
gamedata=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A small tree of our own with a file in every kind of folder.
mkdir -p "$work/tree/save" "$work/tree/replay" "$work/tree/user" "$work/tree/model" "$work/tree/data"
for f in save/key.conf save/conf replay/.keep user/.keep model/m-input.dat data/Config.dat; do
  echo "shipped $f" >"$work/tree/$f"
done
lay_out() { "$cmake" -DSOURCE="$work/tree" -DTARGET="$work/game" -P "$gamedata/layout.cmake"; }

lay_out
[ "$(cat "$work/game/save/key.conf")" = "shipped save/key.conf" ] || fail "a fresh folder is not seeded"
[ -f "$work/game/replay/.keep" ] || fail "replay/ is not laid out"

for f in save/key.conf save/conf user/.keep model/m-input.dat data/Config.dat; do
  echo "edited $f" >"$work/game/$f"
done
echo "a replay" >"$work/game/replay/1-input.dat"
rm "$work/game/replay/.keep"
lay_out
for f in save/key.conf save/conf user/.keep model/m-input.dat; do
  [ "$(cat "$work/game/$f")" = "edited $f" ] || fail "$f was overwritten"
done
[ "$(cat "$work/game/replay/1-input.dat")" = "a replay" ] || fail "a replay was touched"
[ -f "$work/game/replay/.keep" ] || fail "a removed shipped file is not seeded again"
[ "$(cat "$work/game/data/Config.dat")" = "shipped data/Config.dat" ] || fail "the program's data is not renewed"

# The shipped tree itself lays out the files the menus need.
"$cmake" -DSOURCE="$gamedata/tree" -DTARGET="$work/real" -P "$gamedata/layout.cmake"
for f in save/conf save/key.conf data/Config.dat data/BulletDetail.dat; do
  [ -s "$work/real/$f" ] || fail "the shipped tree lacks $f"
done
echo "layout: ok"
