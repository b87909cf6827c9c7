#!/usr/bin/env bash
# tools/play, with the build and the game stubbed: the game starts in its
# folder, and a pattern named relative to where the user stood is found.
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/repo/tools" "$work/repo/build/game/bosses.d" "$work/bin" "$work/user place"
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$source_dir/tools/play" "$work/repo/tools/play"
printf '#!/bin/sh\nexit 0\n' >"$work/repo/tools/deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
cat >"$work/repo/build/game/torvex" <<'SH'
#!/bin/sh
pwd >"$0.ran"
for a in "$@"; do printf '%s\n' "$a" >>"$0.ran"; done
SH
chmod +x "$work/repo/tools/"* "$work/bin/cmake" "$work/repo/build/game/torvex"
echo '<bulletml/>' >"$work/user place/mine.xml"
touch "$work/repo/build/game/bosses.d/shipped.lua"
ran=$work/repo/build/game/torvex.ran

run_play() { (cd "$work/user place" && PATH="$work/bin:$PATH" DISPLAY=:0 "$work/repo/tools/play" "$@"); }

run_play mine.xml
[ "$(sed -n 1p "$ran")" = "$work/repo/build/game" ] || fail "the game did not start in its folder"
[ "$(sed -n 2p "$ran")" = "$work/user place/mine.xml" ] || fail "relative pattern: $(sed -n 2p "$ran")"

# Names only the game folder has, absolute names and options pass unchanged.
run_play bosses.d/shipped.lua
[ "$(sed -n 2p "$ran")" = bosses.d/shipped.lua ] || fail "game folder name: $(sed -n 2p "$ran")"
run_play "$work/user place/mine.xml"
[ "$(sed -n 2p "$ran")" = "$work/user place/mine.xml" ] || fail "absolute name: $(sed -n 2p "$ran")"
run_play --help
[ "$(sed -n 2p "$ran")" = --help ] || fail "option: $(sed -n 2p "$ran")"
# With nothing named the game gets no argument and opens on its title.
run_play
[ "$(wc -l <"$ran")" -eq 1 ] || fail "no argument given, yet the game got: $(sed -n '2,$p' "$ran")"
echo "play: ok"
