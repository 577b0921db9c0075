#!/usr/bin/env bash
# The Windows checks of the README's test command, on the release build/windows/release holds:
# the self-test of the release, a start of its window under Wine (on a virtual display) that
# must show the main window and stay up without a crash, the silent install, start and
# uninstall of the installer, and the chosen set of the Windows tests (run_tests.sh).
# Usage: scripts/windows/check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${TORVIX_WINDOWS_BUILD_DIR:-$root/build/windows}"
source "$root/scripts/windows/wine_env.sh"
release=$(ls -d "$build"/release/torvix-compressor-*-windows-x64 | head -1)
work=$(mktemp -d)
display_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows check FAILED: $*" >&2; exit 1; }

# Wine's own DLL search must not help: the release folder has to be complete on its own.
unset WINEPATH

# One virtual display for every Wine program of the checks: a Wine started without one cannot
# make windows later in the same session.
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
display_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" > /dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY="$display"
wineserver -k 2>/dev/null || true

echo "== the release zip: the layout the update flow installs =="
zip=$(ls "$build"/release/torvix-compressor-*-windows-x64.zip | head -1)
unzip -q "$zip" -d "$work/unzipped"
top=("$work"/unzipped/*)
[ ${#top[@]} -eq 1 ] && [ -d "${top[0]}" ] || fail "the zip must hold one top folder"
for f in torvix-compressor.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll tls/qschannelbackend.dll translations/qtbase_zh_CN.qm \
    torvix/ffmpeg.exe torvix/icon.ico licenses/THIRD-PARTY.txt licenses/GPL-2.txt; do
  [ -f "${top[0]}/$f" ] || fail "the zip lacks $f"
done
# The program's own files and nothing of a development tree.
[ ! -e "${top[0]}/torvix-dev-run" ] || fail "the zip carries the development-run marker"
[ -z "$(ls "${top[0]}/torvix" | grep -v -x -e ffmpeg.exe -e icon.ico)" ] ||
  fail "the contents folder holds more than the program's files: $(ls "${top[0]}/torvix")"
diff -r "${top[0]}" "$release" > /dev/null || fail "the zip and the release folder differ"

echo "== self-test of the release =="
mv "${top[0]}" "$work/app"
(cd "$work/app" && wine torvix-compressor.exe --selftest) || fail "the self-test exited $?"
grep -q '"ok": true' "$work/app/torvix/selftest.json" || fail "selftest.json does not say ok"
grep -q 'ffmpeg.exe' "$work/app/torvix/selftest.json" || fail "the self-test found no ffmpeg.exe"

echo "== the window starts and stays up =="
# The main window's title is on the display (the splash has none). The tree is read whole before
# it is searched: with pipefail an early-ending grep would fail the pipe.
window_shown() {
  local tree
  tree=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null || true)
  [[ "$tree" == *'"托维视频压缩器 v'* ]]
}
(cd "$work/app" && wine torvix-compressor.exe > "$work/window.log" 2>&1 &)
shown=""
for _ in $(seq 120); do
  if window_shown; then
    shown=yes
    break
  fi
  [ -f "$work/app/torvix/crash.log" ] && break
  sleep 0.5
done
[ -f "$work/app/torvix/crash.log" ] && fail "the window crashed: $(head -3 "$work/app/torvix/crash.log")"
[ -n "$shown" ] || fail "no main window within 60 s"
sleep 5
[ -f "$work/app/torvix/crash.log" ] && fail "the window crashed after it showed"
window_shown || fail "the window went away"
wineserver -k 2>/dev/null || true

echo "== installer: silent install, start, uninstall =="
bash "$root/scripts/windows/check_installer.sh" "$build"

echo "== the chosen Windows tests =="
bash "$root/scripts/windows/run_tests.sh"
