#!/usr/bin/env bash
# Runs cross-built test programs under Wine, each program whole (one Wine start per program, not
# per case), several at a time, and prints a line per program and the totals.
# Usage: scripts/windows/run_tests.sh [--all | PROGRAM...]   (default: chosen_tests.txt)
#
# Every program runs on a virtual display of the run's own (Xvfb), so that Wine can make windows:
# the system's message box and the taskbar and notification calls are checked for real. The
# programs that make such windows (WINDOW_PROGRAMS) run a second time in a Wine prefix of their
# own without a display, where no window can be made, and check the fallback instead (the box's
# text on standard error, the calls refused). A Wine session started without a display cannot
# make windows later, hence the second prefix and server.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${TORVIX_WINDOWS_BUILD_DIR:-$root/build/windows}"
source "$root/scripts/windows/wine_env.sh"

# The set the README's test command runs (chosen_tests.txt).
mapfile -t CHOSEN < <(grep -v '^#' "$root/scripts/windows/chosen_tests.txt" | grep .)

programs=()
if [ "${1:-}" = "--all" ]; then
  for exe in "$build"/tests/*.exe; do programs+=("$(basename "$exe" .exe)"); done
elif [ $# -gt 0 ]; then
  programs=("$@")
else
  programs=("${CHOSEN[@]}")
fi

# The programs whose cases differ without a display.
WINDOW_PROGRAMS=(test_crash_handler test_windows_habits)

# Each run empties its log folder and ends every Wine program of its prefixes (a server of the
# prefix left from before, the passes' stragglers): two runs at once on one build need their own
# log folders (TORVIX_WINE_LOGS) and their own prefixes (TORVIX_WINEPREFIX). A second run on a
# prefix in use is refused rather than let it end the first one's programs.
display_prefix=$WINEPREFIX
bare_prefix="$display_prefix-no-display"
mkdir -p "$(dirname "$display_prefix")"
exec 9> "$display_prefix.run-lock"
if ! flock -n 9; then
  echo "run_tests.sh: another run uses the Wine prefix $display_prefix;" \
    "give this one its own (TORVIX_WINEPREFIX, TORVIX_WINE_LOGS)" >&2
  exit 1
fi
logs="${TORVIX_WINE_LOGS:-$build/wine-test-logs}"
rm -rf "$logs"
mkdir -p "$logs"
jobs=${TORVIX_WINE_JOBS:-$(nproc)}
limit=${TORVIX_WINE_TIMEOUT:-900}
exit_grace=${TORVIX_WINE_EXIT_GRACE:-30}

# The virtual display: Xvfb picks a free number and writes it to the descriptor it is given.
command -v Xvfb > /dev/null || { echo "run_tests.sh: Xvfb is missing (scripts/setup.sh)" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$logs/display" > "$logs/xvfb.log" 2>&1 &
display_pid=$!
bare_started=0
# An interrupt in either pass leaves no server and no program of this run's prefixes behind.
cleanup() {
  WINEPREFIX=$display_prefix wineserver -k 2> /dev/null || true
  if [ "$bare_started" = 1 ]; then
    WINEPREFIX=$bare_prefix wineserver -k 2> /dev/null || true
  fi
  kill "$display_pid" 2> /dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  grep -q '[0-9]' "$logs/display" 2> /dev/null && break
  kill -0 "$display_pid" 2> /dev/null || break
  sleep 0.1
done
display_number=$(tr -dc 0-9 < "$logs/display" 2> /dev/null)
[ -n "$display_number" ] || { echo "run_tests.sh: Xvfb did not start ($logs/xvfb.log)" >&2; exit 1; }
# A server of this prefix started earlier without a display would keep the run windowless. The
# prefix is this run's alone (the lock above), so nobody else's programs are ended.
WINEPREFIX=$display_prefix wineserver -k 2> /dev/null || true
WINEPREFIX=$display_prefix wineserver -w 2> /dev/null || true

# run_one NAME: one program under the pass's $WINEPREFIX and $run_display, its output and
# status in $pass_logs.
run_one() {
  local name="$1"
  # The tests pick the offscreen platform for Qt themselves. $pid is the timeout itself (exec)
  # and the Wine program its child, so ending the timeout (it passes the signal on) ends that
  # program and nobody else's of the same name.
  (cd "$build/tests" && DISPLAY="$run_display" exec timeout -k 10 "$limit" wine "./$name.exe" \
      --gtest_color=no > "$pass_logs/$name.log" 2>&1) &
  local pid=$!
  local started=$SECONDS
  # A program must leave by itself once GoogleTest's summary is out. One still running
  # $exit_grace seconds later hangs on exit: it is ended and counted as failed.
  local summary_at=""
  while kill -0 "$pid" 2> /dev/null; do
    if [ -z "$summary_at" ] && grep -q '^\[==========\] .* ran\.' "$pass_logs/$name.log" 2> /dev/null; then
      summary_at=$SECONDS
    fi
    if [ -n "$summary_at" ] && [ $((SECONDS - summary_at)) -ge "$exit_grace" ]; then
      echo "did-not-exit" > "$pass_logs/$name.exit"
      # timeout leads a process group of its own: this ends this run's program and nothing of
      # another run that happens to start a program of the same name.
      kill -KILL -- "-$pid" 2> /dev/null || true
      break
    fi
    sleep 0.5
  done
  wait "$pid" 2> /dev/null
  echo $? > "$pass_logs/$name.rc"
  echo $((SECONDS - started)) > "$pass_logs/$name.secs"
}
export -f run_one
export build limit exit_grace

# The display pass: every program.
export run_display=":$display_number" pass_logs="$logs"
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
WINEPREFIX=$display_prefix wineserver -k 2> /dev/null || true

# The no-display pass: the window programs among those asked for, in their own prefix.
bare=()
for name in "${programs[@]}"; do
  for w in "${WINDOW_PROGRAMS[@]}"; do [ "$name" = "$w" ] && bare+=("$name"); done
done
if [ ${#bare[@]} -gt 0 ]; then
  bare_started=1
  TORVIX_WINEPREFIX="$bare_prefix" DISPLAY= source "$root/scripts/windows/wine_env.sh"
  export WINEPREFIX
  export run_display="" pass_logs="$logs/no-display"
  mkdir -p "$pass_logs"
  WINEPREFIX=$bare_prefix wineserver -k 2> /dev/null || true
  printf '%s\n' "${bare[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
  WINEPREFIX=$bare_prefix wineserver -k 2> /dev/null || true
  export WINEPREFIX=$display_prefix
fi

passed=0; failed=0; skipped=0; bad=0; hung=0; lines=0
# report DIR NAME LABEL: the line of one program's run and its share of the totals.
report() {
  local dir="$1" name="$2" label="$3"
  local log="$dir/$name.log"
  local rc p f s state secs
  rc=$(cat "$dir/$name.rc" 2>/dev/null || echo 1)
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  p=${p:-0}; f=${f:-0}; s=${s:-0}
  passed=$((passed + p)); failed=$((failed + f)); skipped=$((skipped + s))
  lines=$((lines + 1))
  state=ok
  if [ -f "$dir/$name.exit" ]; then
    state="FAILED (hung on exit after its summary)"; hung=$((hung + 1)); bad=$((bad + 1))
  elif [ "$rc" = 124 ] || [ "$rc" = 137 ]; then state="did not end"; bad=$((bad + 1))
  elif [ "$rc" != 0 ] || [ "$f" != 0 ]; then state="FAILED (exit $rc)"; bad=$((bad + 1))
  elif ! grep -q '^\[  PASSED  \]' "$log"; then state="FAILED (no summary)"; bad=$((bad + 1)); fi
  secs=$(cat "$dir/$name.secs" 2>/dev/null || echo "?")
  printf '%-32s %4s passed %4s failed %4s skipped %4s s  %s\n' "$name$label" "$p" "$f" "$s" "$secs" "$state"
}
for name in "${programs[@]}"; do report "$logs" "$name" ""; done
for name in "${bare[@]}"; do report "$logs/no-display" "$name" " (no display)"; done
echo "wine: $lines runs of ${#programs[@]} programs, $bad not passing ($hung of them hung on exit after their summary)"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$bad" -eq 0 ]
