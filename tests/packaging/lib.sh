# Shared by the package tests. Arguments: PACKAGES WORK. Finds the packages
# of the project's one version and unpacks an archive into a scratch folder.
set -euo pipefail
packages=$1
work=$2
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
version=$(sed -n 's/^project(torvex VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "$version" ] || fail "no version in CMakeLists.txt"

# unpack ARCHIVE: into $work/unpacked; sets folder to the game folder in it.
unpack() {
  mkdir -p "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$1")
  folder=$work/unpacked/$(basename "$1" | sed 's/\.zip$//; s/\.tar\.gz$//')
  [ -d "$folder" ] || fail "$(basename "$1") does not hold the folder $(basename "$folder")"
}

# check_folder FOLDER PROGRAM: what every portable game folder holds.
check_folder() {
  [ -f "$1/$2" ] || fail "no $2 in the folder"
  for data in bmp/default/logo.bmp bosses.d/main.act data/bosses.dat fonts/K12-1_6x12.f1b save/conf save/key.conf; do
    [ -s "$1/$data" ] || fail "no $data in the folder"
  done
  [ "$(find "$1/model" -name '*-input.dat' | wc -l)" -eq "$(find "$source_dir/gamedata/tree/bosses.d" -name '*.xml' -o -name '*.lua' | wc -l)" ] ||
    fail "model/ does not hold a replay of every built-in pattern"
  [ -z "$(find "$1" -name .keep)" ] || fail "placeholder files in the folder"
  grep -qF "torvex $version" "$1/README.txt" || fail "the read-me does not name version $version"
  grep -q "Public.Domain" "$1/README.txt" || fail "the read-me does not carry the font's licence"
}
