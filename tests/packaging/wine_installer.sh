#!/usr/bin/env bash
# The Windows installer under Wine, as a user without administrator rights would run it: a silent
# install, the installed velkorin-cli.exe reading the native simulator through a COM link, a
# silent uninstall, and then nothing of it left: no files, no Start-menu entries, no uninstall key,
# no PATH entry (and a PATH that was there before is as it was).
# Usage: wine_installer.sh INSTALLER VELKORIN_SIM VERSION
# Runs in the Wine prefix WINEPREFIX names (made when new).
set -euo pipefail
installer=$(realpath "$1") sim=$(realpath "$2") version=$3
here=$(dirname "$0")
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velkorin'

fail() { echo "installer test: $*" >&2; exit 1; }
# A Windows path as this machine sees it.
unix_path() {
  local windows
  # cmd quotes an argument with spaces when it echoes it back.
  windows=$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r"')
  winepath -u "$windows" 2>/dev/null
}

wineboot --init >/dev/null 2>&1 || true
dir=$(unix_path '%LOCALAPPDATA%\Programs\Velkorin')
menu=$(unix_path '%APPDATA%\Microsoft\Windows\Start Menu\Programs')/Velkorin
[ -n "$dir" ] || fail "no local application data folder in the prefix"

# A PATH of the user's own before the install, which must come back as it was.
path_of() { wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p'; }
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\tools' /f >/dev/null 2>&1
before=$(path_of)

# The installer returns before its work is done under Wine; wineserver -w waits for it.
wine "$installer" /S
wineserver -w
for f in velkorin.exe velkorin-cli.exe uninstall.exe README.txt velkorin-cli.txt; do
  [ -f "$dir/$f" ] || fail "$dir/$f was not installed"
done
grep -q 'SYNOPSIS' "$dir/velkorin-cli.txt" || fail "velkorin-cli.txt holds no manual"
for f in Velkorin.lnk README.lnk 'velkorin-cli manual.lnk'; do
  [ -f "$menu/$f" ] || fail "no Start-menu entry $menu/$f"
done
wine reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
  fail "no uninstall key $key with version $version"
size=$(wine reg query "$key" /v EstimatedSize 2>/dev/null | tr -d '\r' | awk '/EstimatedSize/ {print $NF}')
[ -n "$size" ] && [ $((size)) -gt 100 ] || fail "no EstimatedSize in $key (got '$size')"
installed_path=$(path_of)
case "$installed_path" in
  'C:\tools;'*'\Programs\Velkorin') ;;
  *) fail "PATH after the install: $installed_path" ;;
esac

out=$(wine "$dir/velkorin-cli.exe" --version 2>/dev/null | tr -d '\r')
[ "$out" = "velkorin-cli $version" ] || fail "installed velkorin-cli.exe --version said: $out"
out=$(bash "$here/../serial/run_wine_sim.sh" wine "$sim" "$dir/velkorin-cli.exe" read --port COM42 --json)
grep -qF '"mac":"00-1A-2B-3C-4D-5E"' <<<"$out" ||
  fail "the installed velkorin-cli.exe did not read the simulator: $out"

record=$(unix_path '%ProgramData%\Ovrenta\unfinished-writes')
[ -d "$record" ] || fail "the install made no record of unfinished writes at $record"

# The uninstaller copies itself away and returns at once; wineserver -w again.
wine "$dir/uninstall.exe" /S
wineserver -w
[ ! -e "$dir" ] || fail "left behind: $(ls -A "$dir")"
[ ! -e "$record" ] || fail "the uninstall left the empty $record"
[ ! -e "$menu" ] || fail "the Start-menu folder is still there: $(ls -A "$menu")"
[ "$(path_of)" = "$before" ] || fail "PATH after the uninstall: $(path_of), before: $before"
if wine reg query "$key" >/dev/null 2>&1; then
  fail "the uninstall key $key is still there"
fi

# An install in a folder of the user's choosing, then an upgrade with no folder given: the upgrade
# goes into the chosen folder (no second copy in the default one), and the PATH names it once.
custom='C:\VelkorinTools'  # /D= takes no quotes, so no space
custom_dir=$(winepath -u "$custom" 2>/dev/null)
wine "$installer" /S "/D=$custom"
wineserver -w
[ -f "$custom_dir/velkorin-cli.exe" ] || fail "the install in $custom left no velkorin-cli.exe"
rm "$custom_dir/velkorin-cli.txt"
# A record of an unfinished write, which the uninstall must keep (it may be another user's).
echo '{}' >"$record/00-1A-2B-3C-4D-5E"
wine "$installer" /S
wineserver -w
[ -f "$custom_dir/velkorin-cli.txt" ] || fail "the upgrade did not go into $custom"
[ ! -e "$dir" ] || fail "the upgrade made a second copy in $dir"
case "$(path_of)" in
  "C:\tools;$custom") ;;
  *) fail "PATH after the upgrade: $(path_of)" ;;
esac
# The uninstaller takes its folder's PATH entry out even when the uninstall key no longer says
# that the install added it (an older copy's uninstall removed the key).
wine reg delete "$key" /v AddedToPath /f >/dev/null 2>&1
wine "$custom_dir/uninstall.exe" /S
wineserver -w
[ ! -e "$custom_dir" ] || fail "left behind: $(ls -A "$custom_dir")"
[ "$(path_of)" = "$before" ] || fail "PATH after the uninstall from $custom: $(path_of)"
[ -f "$record/00-1A-2B-3C-4D-5E" ] || fail "the uninstall removed a record of an unfinished write"
rm -rf "$(dirname "$record")"

wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true
echo "installed, read the simulator, uninstalled, upgraded in place: nothing left"
