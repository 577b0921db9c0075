#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
# Usage: scripts/test.sh [ctest arguments...]   (for example: -R SettingsStore)
# A full run (no arguments) then builds the Windows program and its release, and checks them
# under Wine (scripts/windows/check.sh); TORVIX_SKIP_WINDOWS=1 leaves that out.
# A full run also runs clang-tidy (.clang-tidy: names and bug-finding checks) over src/ with the
# build's compile_commands.json; TORVIX_SKIP_TIDY=1 leaves that out.
# Under CI (CI=true), or with TORVIX_SANITIZE_PASS=1, the tests then run a second time in an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)

run_suite() {
  local build="$1"
  shift
  # -g1 keeps the line tables that sanitizer reports and backtraces need and drops the rest of
  # the debug information, which makes the two builds about a sixth faster.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DTORVIX_WERROR=ON -DTORVIX_BUILD_TESTS=ON "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  (cd "$build" && ctest -j "$jobs" --timeout 600 --output-on-failure "${ctest_args[@]}")
}

# Every source file of src/ (not the generated ones in the build tree) through clang-tidy; the
# findings are printed and fail the run. About three minutes on four cores.
run_tidy() {
  local build="$1"
  local log="$build/clang-tidy.log"
  echo "== clang-tidy over src/ =="
  if ! run-clang-tidy -quiet -p "$build" -j "$jobs" "^$root/src/.*\.cpp\$" >"$log" 2>&1; then
    grep -E -A3 '(error|warning): ' "$log" | sed 's/\x1b\[[0-9;]*m//g' >&2 || cat "$log" >&2
    echo "clang-tidy found the above (full output: $log)" >&2
    return 1
  fi
}

ctest_args=("$@")
# The benchmarks are built (not run) with the suite, so a change that breaks one shows here.
run_suite "${TORVIX_BUILD_DIR:-$root/build/test}" -DTORVIX_BUILD_BENCH=ON

if [ ${#ctest_args[@]} -eq 0 ] && [ "${TORVIX_SKIP_TIDY:-}" != "1" ]; then
  run_tidy "${TORVIX_BUILD_DIR:-$root/build/test}"
fi

if [ ${#ctest_args[@]} -eq 0 ] && [ "${TORVIX_SKIP_WINDOWS:-}" != "1" ]; then
  echo "== the Windows program: cross-built, packaged and checked under Wine =="
  bash "$root/scripts/windows/build.sh" --chosen
  bash "$root/scripts/windows/check.sh"
fi

if [ "${CI:-}" = "true" ] || [ "${TORVIX_SANITIZE_PASS:-}" = "1" ]; then
  echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
  # Leak reports are off: the toolkit's one-time allocations would drown real findings.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  run_suite "$root/build/sanitize" -DTORVIX_SANITIZE=ON
fi
