#!/usr/bin/env bash
# The installer under Wine: a silent per-user install leaves the program, its Start-menu entry,
# its uninstaller and its "打开方式" keys; the installed program passes its self-test; a silent
# uninstall then leaves none of it.
# Usage: scripts/windows/check_installer.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
source "$root/scripts/windows/wine_env.sh"
unset WINEPATH
setup=$(ls "$build"/release/torvix-compressor-*-setup.exe | head -1)
fail() { echo "installer check FAILED: $*" >&2; exit 1; }

win_var() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
local_app=$(winepath -u "$(win_var LOCALAPPDATA)" 2>/dev/null)
start_menu=$(winepath -u "$(win_var APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)
dir="$local_app/Programs/Torvix"
app_key='HKCU\Software\Classes\Applications\torvix-compressor.exe'
uninst_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TorvixCompressor'
has_key() { wine reg query "$1" > /dev/null 2>&1; }

[ ! -e "$dir" ] || fail "$dir exists before the install"
wine "$setup" /S
wineserver -w

for f in torvix-compressor.exe torvix-cli.exe uninstall.exe Qt6Core.dll Qt6Widgets.dll libstdc++-6.dll \
    platforms/qwindows.dll torvix/ffmpeg.exe torvix/icon.ico licenses/THIRD-PARTY.txt; do
  [ -f "$dir/$f" ] || fail "$f was not installed"
done
[ -f "$start_menu/托维视频压缩器/托维视频压缩器.lnk" ] || fail "no Start-menu entry"
has_key "$uninst_key" || fail "no uninstall entry"
wine reg query "$app_key\\shell\\open\\command" | grep -q 'torvix-compressor.exe' ||
  fail "no open command"
types=$(wine reg query "$app_key\\SupportedTypes" | tr -d '\r' | grep -c '^ *\.[a-z0-9]* ')
expected=$(awk '/VIDEO_EXT_TABLE\{/,/\};/' "$root/src/core/profiles.cpp" | grep -o '"[a-z0-9]*"' | wc -l)
[ "$types" -eq "$expected" ] || fail "$types of $expected video types offered in 打开方式"
# Nothing else taken over: no type's own class points at the program.
if wine reg query 'HKCU\Software\Classes\.mp4' > /dev/null 2>&1; then
  fail "the installer changed .mp4's own class"
fi

(cd "$dir" && wine torvix-compressor.exe --selftest) || fail "the installed program's self-test"
grep -q '"ok": true' "$dir/torvix/selftest.json" || fail "the installed self-test is not ok"

wine "$dir/uninstall.exe" /S
wineserver -w
[ ! -e "$dir" ] || fail "left behind: $(cd "$dir" && find . | head -5 | tr '\n' ' ')"
[ ! -e "$start_menu/托维视频压缩器" ] || fail "the Start-menu entry stayed"
! has_key "$app_key" || fail "the 打开方式 keys stayed"
! has_key "$uninst_key" || fail "the uninstall entry stayed"
! has_key 'HKCU\Software\TorvixCompressor' || fail "the install folder key stayed"
echo "installer: install, self-test and uninstall under Wine leave the expected files and keys, then nothing"
