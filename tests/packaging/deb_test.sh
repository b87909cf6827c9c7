#!/usr/bin/env bash
# The Debian package, installed with dpkg as root and played by an ordinary
# user under Xvfb: lintian finds no error, the desktop knows ".bml" files as
# the game's, the player's files land in "$XDG_DATA_HOME/torvex" with the
# shipped defaults while the installed data stays untouched, and purging the
# package leaves none of its files behind. The package is purged whatever
# happens, so the machine is left as it was.
source "$(dirname "$0")/lib.sh"
deb=$packages/torvex_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb"
[ "$(id -u)" -eq 0 ] || { echo "deb: skipped (installing a package needs root)"; exit 0; }
! dpkg-query -W torvex >/dev/null 2>&1 || fail "a torvex package is installed already; this test would remove it"

lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.txt")"

# Other users of the machine may be installing packages: dpkg's lock is
# waited for, not failed on.
dpkg_locked() {
  local i
  for i in $(seq 60); do
    "$@" >>"$work/dpkg.log" 2>&1 && return 0
    grep -q "lock" "$work/dpkg.log" || return 1
    sleep 2
  done
  return 1
}
purge() { dpkg_locked dpkg --purge torvex || true; }
# The display tests' Xvfb and helpers; their game folder copy goes unused.
mkdir -p "$work/no-folder"
set -- "$work/no-folder" "$work/run"
source "$source_dir/tests/display/lib.sh"
trap 'cleanup; purge' EXIT
dpkg_locked dpkg -i "$deb" || fail "dpkg -i: $(cat "$work/dpkg.log")"
dpkg -L torvex >"$work/files.txt"

[ "$(xdg-mime query default application/x-torvex-bml)" = torvex.desktop ] ||
  fail "default application: '$(xdg-mime query default application/x-torvex-bml)'"
printf 'user\nUp\nup\nnone\n' >"$work/up.bml"
upward_bulletml 99999 1 1 >>"$work/up.bml"
[ "$(xdg-mime query filetype "$work/up.bml")" = application/x-torvex-bml ] ||
  fail "filetype: $(xdg-mime query filetype "$work/up.bml")"

# An ordinary user, with a home of its own.
player=nobody
home=$work/home
mkdir -p "$home" "$work/elsewhere"
chown "$player" "$home"
chmod 755 "$work" "$work/elsewhere"
chmod 644 "$work/up.bml"
touch "$work/installed"
as_player() {
  (cd "$work/elsewhere" && exec setpriv --reuid="$player" --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin:/usr/games HOME="$home" XDG_DATA_HOME="$home/data" DISPLAY="$DISPLAY" "$@" \
    >>"$work/stdout.txt" 2>>"$work/stderr.txt") &
  game_pid=$!
  window=$(timeout 20 xdotool search --sync --name mirelune | head -n1) || fail "no window: $(cat "$work/stderr.txt")"
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 5 5
}
tap() { xdotool keydown "$1"; sleep 0.12; xdotool keyup "$1"; sleep 0.4; }
mine=$home/data/torvex

# From the menu's entry, as the desktop starts it: a first start asks for a
# name, then a NORMAL game is played and ended.
as_player torvex
await_ink name 0 250 280 12 50 >/dev/null || fail "no name prompt; $(cat "$work/stderr.txt")"
tap Down; tap z
sleep 1
[ "$(cat "$mine/save/names" 2>/dev/null)" = A ] || fail "save/names: $(cat "$mine/save/names" 2>&1)"
tap z; tap z   # the mode menu, then NORMAL
await_ink playing 10 10 300 300 20 >/dev/null || fail "no game was played"
tap Escape; tap z
sleep 1
[ -s "$mine/save/score.dat" ] || fail "no ranking was saved"
python3 "$source_dir/tests/display/close_window.py" "$window"
wait_exit 10 || fail "closing the window did not end the game"
[ "$exit_status" -eq 0 ] || fail "status $exit_status; $(cat "$work/stderr.txt")"

# A pattern opened as the desktop opens it: copied into the player's user/.
as_player torvex "$work/up.bml"
await_ink opened 0 0 300 200 600 >/dev/null || fail "the opened pattern shows no bullets; $(cat "$work/stderr.txt")"
python3 "$source_dir/tests/display/close_window.py" "$window"
wait_exit 10 || fail "closing the window did not end the game"
cmp -s "$work/up.bml" "$mine/user/up.bml" || fail "the opened pattern is not in the player's user/"

# The player's folder holds the shipped defaults and the player's own files;
# the installed data was only read.
for f in save/conf save/key.conf save/cpuconf; do
  [ -s "$mine/$f" ] || fail "no $f in the player's folder"
done
[ "$(ls "$mine/model" | wc -l)" -eq "$(ls /usr/share/games/torvex/model | wc -l)" ] || fail "model/ was not seeded"
[ "$(readlink "$mine/bosses.d")" = /usr/share/games/torvex/bosses.d ] || fail "bosses.d is not the installed one"
[ -z "$(find /usr/share/games/torvex -newer "$work/installed")" ] || fail "the game wrote into /usr/share/games/torvex"
[ "$(stat -c %U "$mine/save/names")" = "$player" ] || fail "save/names belongs to $(stat -c %U "$mine/save/names")"

trap cleanup EXIT
dpkg_locked dpkg --purge torvex || fail "dpkg --purge: $(cat "$work/dpkg.log")"
while read -r f; do
  [ -d "$f" ] || [ ! -e "$f" ] || fail "$f is left after the purge"
done <"$work/files.txt"
[ ! -e /usr/share/games/torvex ] || fail "/usr/share/games/torvex is left after the purge"
[ "$(xdg-mime query default application/x-torvex-bml)" != torvex.desktop ] || fail "the default application is left"
! grep -qs torvex /usr/share/applications/mimeinfo.cache || fail "the desktop's cache still names the game"
! grep -qs x-torvex-bml /usr/share/mime/types || fail "the MIME type is left"
echo "deb: ok"
