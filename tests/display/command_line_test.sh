#!/usr/bin/env bash
# Files named on the command line, as a double-clicked pattern passes them:
# errors are shown at once without stray characters, and Shift-JIS names
# whose second bytes are 0x5C still play.
source "$(dirname "$0")/lib.sh"

expect_error_screen_and_exit() {
  sleep 2
  still_running || fail "$1: the error screen did not wait"
  screenshot "$1"
  press z
  wait_exit 5 || fail "$1: z did not end the error screen"
  [ "$exit_status" -eq 1 ] || fail "$1: exit status $exit_status, not 1"
}

# The message ends in two line breaks; they must not be drawn as a kanji
# after the 34 characters (204 pixels) of the second line.
start_game nothere.act
expect_error_screen_and_exit missing_act
[ "$(ink_in missing_act 0 110 204 12)" -gt 50 ] || fail "no message line at y=110"
[ "$(ink_in missing_act 204 110 96 12)" -eq 0 ] || fail "line ends drawn after the message"

# An unreadable argument: the older copy in user/ neither plays nor changes.
printf 'basic\nolder copy\nd\nc\n<bulletml/>\n' >"$work/game/user/gone.bml"
start_game gone.bml
expect_error_screen_and_exit missing_bml
grep -q "^gone.bml: cannot read the pattern file: No such file or directory$" "$work/stderr.txt" ||
  fail "the reason was not logged"
[ "$(ink_in missing_bml 0 130 156 12)" -gt 50 ] || fail "no reason line at y=130"
[ "$(ink_in missing_bml 156 130 144 12)" -eq 0 ] || fail "ink after the reason"
[ "$(head -n2 "$work/game/user/gone.bml" | tail -n1)" = "older copy" ] || fail "the user copy changed"
! grep -q " start$" "$work/stdout.txt" || fail "a boss started"
[ ! -e "$work/game/tmp.bml.tmp" ] || fail "a temporary file was left"

# A name of no kind the game knows, with an extension or none: the screen
# says so, naming the file and the extensions it knows (only the first
# argument counts).
for argument in x.Bml noext; do
  start_game "$argument" --help
  expect_error_screen_and_exit "unknown_$argument"
  grep -qx "$argument: can't understand: a file to play ends in .xml, .lua, .bml or .act" "$work/stderr.txt" ||
    fail "$argument: $(cat "$work/stderr.txt")"
  ! grep -q "unknown exception" "$work/stderr.txt" || fail "$argument: an unknown exception"
  [ "$(ink_in "unknown_$argument" 0 110 300 12)" -gt 50 ] || fail "$argument: no message line at y=110"
done

# "ソ" is 0x83 0x5C in Shift-JIS.
name=$(printf '\x83\x5c-so.bml')
{
  printf 'basic\nso\nfires upwards\nc\n'
  upward_bulletml 400 1.5 3
} >"$work/game/$name"
start_game "$name"
sleep 2.5
screenshot sjis
still_running || fail "the Shift-JIS name did not play"
[ "$(ink_in sjis 0 0 300 200)" -gt 40 ] || fail "no bullets from the Shift-JIS name"
[ -f "$work/game/user/$name" ] || fail "no copy under its own name"
python3 "$(dirname "$0")/close_window.py" "$window"
wait_exit 5 || fail "closing the window did not end the program"
echo "command line: ok"
