#!/usr/bin/env bash
# The Windows checks of the README's test command, on the release build/windows/release holds:
# the self-test of the release, the command line's help and one tiny encode, a start of its window under Wine (on a virtual display) that
# must show the main window and stay up without a crash and, asked to close, end by itself
# and free its contents folder, the silent install, start and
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
for f in torvix-compressor.exe torvix-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll \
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

echo "== the command line: its help, and one tiny encode =="
# A console program: Wine's console waits for it and its output and exit status come back.
(cd "$work/app" && wine torvix-cli.exe --help > "$work/cli-help.txt") || fail "torvix-cli --help exited $?"
grep -q -- '--target-size' "$work/cli-help.txt" || fail "torvix-cli --help lists no --target-size"
grep -q 'target size' "$work/cli-help.txt" || fail "torvix-cli --help has no English lines"
mkdir -p "$work/cli-in" "$work/cli-out"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=f=440 -t 1 \
  -c:v libx264 -c:a aac -shortest "$work/cli-in/clip.mp4"
cli_in=$(winepath -w "$work/cli-in/clip.mp4")
cli_out=$(winepath -w "$work/cli-out")
(cd "$work/app" && wine torvix-cli.exe --no-settings --json -o "$cli_out" "$cli_in" > "$work/cli.jsonl") ||
  fail "the tiny encode of torvix-cli exited $?: $(tail -3 "$work/cli.jsonl")"
grep -q '"event":"finished".*"status":"done"' "$work/cli.jsonl" || fail "torvix-cli reported no finished file"
[ -f "$work/cli-out/clip_1.mp4" ] || fail "torvix-cli wrote no clip_1.mp4: $(ls -a "$work/cli-out")"
ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/cli-out/clip_1.mp4" > /dev/null ||
  fail "torvix-cli's output does not open"
[ -z "$(ls -A "$work/cli-in" | grep -v -x clip.mp4)" ] || fail "torvix-cli left files beside the source"
(cd "$work/app" && wine torvix-cli.exe --crf 99 "$cli_in" > /dev/null 2>&1) && cli_rc=0 || cli_rc=$?
[ "$cli_rc" -eq 2 ] || fail "torvix-cli --crf 99 exited $cli_rc, not 2"
# Ctrl+C in the middle of an encode: Wine hands SIGINT to a console program as CTRL_C_EVENT,
# which the program's console handler turns into a clean stop.
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=1280x720:rate=25 -t 30 -c:v libx264 \
  -preset ultrafast "$work/cli-in/long.mp4"
long_in=$(winepath -w "$work/cli-in/long.mp4")
rm -rf "$work/cli-out" && mkdir -p "$work/cli-out"
(cd "$work/app" && exec wine torvix-cli.exe --no-settings --json -o "$cli_out" "$long_in" \
  > "$work/cli-stop.jsonl") &
stop_pid=$!
for _ in $(seq 300); do
  grep -q '"event":"progress"' "$work/cli-stop.jsonl" 2>/dev/null && break
  sleep 0.2
done
grep -q '"event":"progress"' "$work/cli-stop.jsonl" || fail "the long encode of torvix-cli made no progress"
ls -A "$work/cli-out" | grep -q 'torvix-part' || fail "no temporary output while torvix-cli encodes"
kill -INT "$stop_pid"
wait "$stop_pid" && stop_rc=0 || stop_rc=$?
[ "$stop_rc" -eq 130 ] || fail "torvix-cli ended with $stop_rc after Ctrl+C, not 130"
grep -q '"event":"summary".*"interrupted":true' "$work/cli-stop.jsonl" ||
  fail "torvix-cli printed no summary after Ctrl+C"
[ -z "$(ls -A "$work/cli-out")" ] || fail "torvix-cli left files after Ctrl+C: $(ls -A "$work/cli-out")"

echo "== the window starts and stays up =="
# The main window's title is on the display (the splash has none); the program names itself in the
# language Wine's locale gives it. The tree is read whole before it is searched: with pipefail an
# early-ending grep would fail the pipe.
window_shown() {
  local tree
  tree=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null || true)
  [[ "$tree" == *'"托维视频压缩器 v'* || "$tree" == *'"Torvix Video Compressor v'* ]]
}
# $app_pid is the program itself (exec), so its own exit can be awaited.
(cd "$work/app" && exec wine torvix-compressor.exe > "$work/window.log" 2>&1) &
app_pid=$!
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

echo "== asked to close, the window ends the program and frees its folder =="
[ -e "$work/app/torvix/torvix.lock" ] || fail "the running program holds no lock in its contents folder"
# The window manager's close (WM_DELETE_WINDOW), which Wine turns into the window's WM_CLOSE.
tree=$(DISPLAY="$display" xwininfo -root -tree)
window_id=$(sed -n -E '/^ *0x[0-9a-f]* "(托维视频压缩器|Torvix Video Compressor) v/{s/^ *(0x[0-9a-f]*) .*/\1/p;q}' <<< "$tree")
[ -n "$window_id" ] || fail "the main window's X window was not found"
DISPLAY="$display" python3 - "$window_id" <<'PY' || fail "could not ask the window to close"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]

class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit(1)
window = int(sys.argv[1], 16)
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
if not x.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)):
    sys.exit(1)
x.XFlush(dpy)
x.XCloseDisplay(dpy)
PY
# A bounded wait: the program saves and ends at once; one still there after a minute hangs.
for _ in $(seq 120); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$app_pid" 2>/dev/null; then
  kill -KILL "$app_pid" 2>/dev/null || true
  fail "the program did not end within 60 s of its window's close"
fi
wait "$app_pid" && app_rc=0 || app_rc=$?
[ "$app_rc" -eq 0 ] || fail "the program ended with exit code $app_rc after its window's close"
[ ! -e "$work/app/torvix/torvix.lock" ] || fail "the program left its contents folder's lock behind"
wineserver -k 2>/dev/null || true

echo "== installer: silent install, start, uninstall =="
bash "$root/scripts/windows/check_installer.sh" "$build"

echo "== the chosen Windows tests =="
bash "$root/scripts/windows/run_tests.sh"
