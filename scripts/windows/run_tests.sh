#!/usr/bin/env bash
# Runs cross-built test programs under Wine, each program whole (one Wine start per program, not
# per case), several at a time, and prints a line per program and the totals.
# Usage: scripts/windows/run_tests.sh [--all | PROGRAM...]   (default: chosen_tests.txt)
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

# Each run empties its log folder: two runs at once on one build need their own folders.
logs="${TORVIX_WINE_LOGS:-$build/wine-test-logs}"
rm -rf "$logs"
mkdir -p "$logs"
jobs=${TORVIX_WINE_JOBS:-$(nproc)}
limit=${TORVIX_WINE_TIMEOUT:-900}
exit_grace=${TORVIX_WINE_EXIT_GRACE:-30}

run_one() {
  local name="$1"
  # No display: the tests pick the offscreen platform themselves. $pid is the timeout itself
  # (exec) and the Wine program its child, so ending the timeout (it passes the signal on) ends
  # that program and nobody else's of the same name.
  (cd "$build/tests" && DISPLAY= exec timeout -k 10 "$limit" wine "./$name.exe" --gtest_color=no \
      > "$logs/$name.log" 2>&1) &
  local pid=$!
  local started=$SECONDS
  # A program must leave by itself once GoogleTest's summary is out. One still running
  # $exit_grace seconds later hangs on exit: it is ended and counted as failed.
  local summary_at=""
  while kill -0 "$pid" 2> /dev/null; do
    if [ -z "$summary_at" ] && grep -q '^\[==========\] .* ran\.' "$logs/$name.log" 2> /dev/null; then
      summary_at=$SECONDS
    fi
    if [ -n "$summary_at" ] && [ $((SECONDS - summary_at)) -ge "$exit_grace" ]; then
      echo "did-not-exit" > "$logs/$name.exit"
      # timeout leads a process group of its own: this ends this run's program and nothing of
      # another run that happens to start a program of the same name.
      kill -KILL -- "-$pid" 2> /dev/null || true
      break
    fi
    sleep 0.5
  done
  wait "$pid" 2> /dev/null
  echo $? > "$logs/$name.rc"
  echo $((SECONDS - started)) > "$logs/$name.secs"
}
export -f run_one
export build logs limit exit_grace
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
wineserver -k 2>/dev/null || true

passed=0; failed=0; skipped=0; bad=0; hung=0
for name in "${programs[@]}"; do
  log="$logs/$name.log"
  rc=$(cat "$logs/$name.rc" 2>/dev/null || echo 1)
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  p=${p:-0}; f=${f:-0}; s=${s:-0}
  passed=$((passed + p)); failed=$((failed + f)); skipped=$((skipped + s))
  state=ok
  if [ -f "$logs/$name.exit" ]; then
    state="FAILED (hung on exit after its summary)"; hung=$((hung + 1)); bad=$((bad + 1))
  elif [ "$rc" = 124 ] || [ "$rc" = 137 ]; then state="did not end"; bad=$((bad + 1))
  elif [ "$rc" != 0 ] || [ "$f" != 0 ]; then state="FAILED (exit $rc)"; bad=$((bad + 1))
  elif ! grep -q '^\[  PASSED  \]' "$log"; then state="FAILED (no summary)"; bad=$((bad + 1)); fi
  secs=$(cat "$logs/$name.secs" 2>/dev/null || echo "?")
  printf '%-32s %4s passed %4s failed %4s skipped %4s s  %s\n' "$name" "$p" "$f" "$s" "$secs" "$state"
done
echo "wine: ${#programs[@]} programs, $bad not passing ($hung of them hung on exit after their summary)"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$bad" -eq 0 ]
