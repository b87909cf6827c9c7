#!/usr/bin/env bash
# setup.exe from a folder whose path holds a blank: the three registry values,
# the success box and status 0; the same single set after a second run; and
# with ".bml" closed to writing, the failure box and status 1.
source "$(dirname "$0")/lib.sh"
folder="$work/my games/torvex"
mkdir -p "$work/my games"
mv "$work/game" "$folder"
windows_folder=$(wine winepath -w "$folder" 2>/dev/null | tr -d '\r')
success=$'おしらせ\nたぶんうまくいきました。'

check_association() {
  [ "$(reg_default .bml)" = "bml_auto_file" ] || fail "$1: .bml is '$(reg_default .bml)'"
  [ "$(reg_default bml_auto_file)" = "BulletML with Description" ] || fail "$1: bml_auto_file is '$(reg_default bml_auto_file)'"
  local command
  command=$(reg_default 'bml_auto_file\Shell\open\command')
  [ "$command" = "\"$windows_folder\\torvex.exe\" \"%1\"" ] || fail "$1: command is '$command'"
  # Each key holds its one default value, and nothing else was added beside them.
  [ "$(wine reg query 'HKCR\bml_auto_file' /s | tr -d '\r' | grep -c REG_SZ)" -eq 2 ] || fail "$1: more than one set"
  [ "$(wine reg query 'HKCR\.bml' /s | tr -d '\r' | grep -c REG_SZ)" -eq 1 ] || fail "$1: more than one .bml value"
}

for run in first second; do
  run_setup "$folder"
  [ "$message" = "$success" ] || fail "$run run: message '$message'"
  [ "$setup_status" -eq 0 ] || fail "$run run: status $setup_status"
  check_association "$run run"
done

wine "$helpers/regkey_lock.exe" lock .bml || fail "cannot lock .bml"
run_setup "$folder"
wine "$helpers/regkey_lock.exe" unlock .bml || fail "cannot unlock .bml"
[ "$message" = $'おしらせ\nなんか失敗しました。' ] || fail "locked: message '$message'"
[ "$setup_status" -eq 1 ] || fail "locked: status $setup_status"
echo "setup: ok"
