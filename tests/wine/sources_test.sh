#!/usr/bin/env bash
# A cold Windows build on a machine that cannot reach a Debian archive must
# say that the libraries' source packages could not be fetched, and why,
# rather than apt's advice to edit sources.list. Two such machines: one
# with no archive configured, one whose archive does not answer.
set -euo pipefail
work=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/none/sources.list.d" "$work/down/sources.list.d"
# Port 9 (discard) on this machine: refused at once.
printf 'Types: deb\nURIs: http://127.0.0.1:9/debian\nSuites: bookworm\nComponents: main\n' \
  >"$work/down/sources.list.d/down.sources"
check() {
  local machine=$1 reason=$2 err status
  set +e
  err=$(TORVEX_APT_SOURCES=$work/$machine "$source_dir/tools/build-windows" "$work/build-$machine" 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" -ne 0 ] || fail "$machine: the build went on"
  grep -qF "cannot fetch the source packages of SDL 1.2, TinyXML and Lua 5.1" <<<"$err" || fail "$machine: said '$err'"
  grep -qF "$reason" <<<"$err" || fail "$machine: no reason given: '$err'"
  ! grep -qF "deb-src' URIs" <<<"$err" || fail "$machine: apt's advice came through: '$err'"
}
check none "names no Debian archive"
check down "Connection refused"
echo "sources: ok"
