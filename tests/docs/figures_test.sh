#!/usr/bin/env bash
# The README's pattern table and docs/patterns.png are the lab's figures for
# the tree as it stands: the build makes both (FIGURES: pattern-table.md and
# patterns.bmp), and the committed ones must be the same, row for row and
# pixel for pixel. A change to a pattern or to the committee that moves a
# figure fails here until tools/catalogue-docs has copied the new ones.
set -euo pipefail
source_dir=$1
figures=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
status=0
python3 - "$source_dir/README.md" "$work/readme-table.md" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
begin, end = "<!-- pattern table: made by tools/catalogue-docs -->\n", "<!-- end of pattern table -->"
if begin not in text or end not in text:
    sys.exit("README.md has lost its pattern table markers")
table = text.split(begin, 1)[1].split(end, 1)[0]
open(sys.argv[2], "w", encoding="utf-8").write(table)
PY
if ! diff -u "$work/readme-table.md" "$figures/pattern-table.md" >"$work/table.diff"; then
    echo "README.md's pattern table is stale (run tools/catalogue-docs):"
    cat "$work/table.diff"
    status=1
fi
# compare prints the count of differing pixels on standard error and exits
# 1 when there are any, 2 when it cannot compare (sizes differ, bad file).
differing=$(compare -metric AE "$source_dir/docs/patterns.png" "$figures/patterns.bmp" null: 2>&1) || true
if [ "$differing" != "0" ]; then
    echo "docs/patterns.png is stale (run tools/catalogue-docs): $differing pixels differ"
    status=1
fi
exit $status
