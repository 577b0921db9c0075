#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it from the build tree.
# Arguments go to the program (for example: scripts/run.sh --selftest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="${TORVIX_BUILD_DIR:-$root/build/app}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target torvix-compressor
exec "$build/torvix-compressor" "$@"
