#!/bin/bash
# A test program started by hand, from a folder outside the build's
# testwork/, writes nothing there: its scratch folders go to a temporary
# folder, which is gone when it ends.
# Usage: by_hand_test.sh PROGRAM WORK
set -u
program=$1
work=$2
rm -rf "$work" && mkdir -p "$work/started_here" "$work/tmp" || exit 1
cd "$work/started_here" || exit 1
if ! env -u SDL_VIDEODRIVER TMPDIR="$work/tmp" "$program" --gtest_filter='FoldersBelow.*' > "$work/out.txt" 2>&1; then
    echo "the program failed when started by hand:"; cat "$work/out.txt"; exit 1
fi
grep -q 'PASSED' "$work/out.txt" || { echo "no test ran:"; cat "$work/out.txt"; exit 1; }
left=$(ls -A "$work/started_here")
[ -z "$left" ] || { echo "written where it was started: $left"; exit 1; }
left=$(ls -A "$work/tmp")
[ -z "$left" ] || { echo "left in the temporary folder: $left"; exit 1; }
echo "ok"
