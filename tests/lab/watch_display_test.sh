#!/usr/bin/env bash
# The author's loop in the real lab under Xvfb: a pattern (bullets thrown
# upwards, so the still ship lives) plays in the window; saved with a
# mistake, the window shows the lint's finding (also on standard error) and
# stays open; saved again fixed, it plays again; closing the window ends the
# lab with status 0.
source "$(dirname "$0")/../display/lib.sh"

good='<?xml version="1.0" ?>
<bulletml>
<action label="top"><repeat><times>9999</times><action>
<fire><direction type="absolute">$rand*180-90</direction><speed>1</speed><bullet/></fire>
<wait>1</wait></action></repeat></action>
</bulletml>'
printf '%s\n' "$good" >"$work/p.xml"

(cd "$work/game" && exec ./torvex-lab --watch "$work/p.xml" >"$work/stdout.txt" 2>"$work/stderr.txt") &
game_pid=$!
window=$(timeout 20 xdotool search --sync --name mirelune | head -n1) || fail "no window: $(cat "$work/stderr.txt")"
sleep 3
screenshot playing
[ "$(ink_in playing 0 0 300 400)" -gt 400 ] || fail "the pattern does not play"

# A second later in the file's time, so the save is seen even on a coarse clock.
sleep 1
printf '<?xml version="1.0" ?>\n<bulletml>\n<action label="top"><wiat>1</wiat></action>\n</bulletml>\n' >"$work/p.xml"
sleep 2
still_running || fail "the lab ended on a broken save"
grep -q "p.xml:3: unknown element <wiat>" "$work/stderr.txt" || fail "no finding on stderr: $(cat "$work/stderr.txt")"
screenshot broken
ink=$(ink_in broken 0 0 300 400)
# Text only: a few lines of small letters, far less than a field of bullets.
[ "$ink" -gt 50 ] && [ "$ink" -lt 3000 ] || fail "the window does not show the finding ($ink dots)"

sleep 1
printf '%s\n' "$good" >"$work/p.xml"
sleep 3
still_running || fail "the lab ended after the fix"
screenshot fixed
[ "$(ink_in fixed 0 0 300 400)" -gt 400 ] || fail "the fixed pattern does not play"

python3 "$(dirname "$0")/../display/close_window.py" "$window"
wait_exit 10 || fail "the lab did not end when its window closed"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
[ ! -s "$work/stdout.txt" ] || fail "standard output is not empty: $(cat "$work/stdout.txt")"
echo ok
