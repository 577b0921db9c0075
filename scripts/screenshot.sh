#!/usr/bin/env bash
# Starts the program on a virtual X display and saves screenshots of the splash screen and of the
# main window: scripts/screenshot.sh [program] [output folder] [files or folders to open...]
# TORVIX_SHOT_SCREEN sets the screen (default 1600x1000); TORVIX_SHOT_RUN=1 then presses F5 (start)
# and saves the window mid-run as main_window_running.png, TORVIX_SHOT_RUN_DELAY seconds later.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="${1:-$root/build/app/torvix-compressor}"
out="${2:-$root/build/screenshots}"
shift $(( $# < 2 ? $# : 2 ))
mkdir -p "$out"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 "${TORVIX_SHOT_SCREEN:-1600x1000}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$prog" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
# A configuration folder of its own, so the user's desktop settings play no part.
export XDG_CONFIG_HOME="$out/xdg"
# A window of its own too: a program the user has open must not take the files instead.
TORVIX_INSTANCE_NAME="torvix-shot-$$" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program" "$@" &
prog=$!
sleep 0.5
import -display "$display" -window root "$out/splash.png"
sleep "${TORVIX_SHOT_DELAY:-4}"
import -display "$display" -window root "$out/main_window.png"
if [ "${TORVIX_SHOT_RUN:-0}" = 1 ]; then
  DISPLAY="$display" xdotool search --onlyvisible --pid "$prog" --name . windowfocus --sync key F5
  sleep "${TORVIX_SHOT_RUN_DELAY:-3}"
  import -display "$display" -window root "$out/main_window_running.png"
fi
echo "screenshots in $out"
