#!/usr/bin/env bash
# Builds the Windows program, its tests and the release (zip and installer) into build/windows,
# cross-compiled with Debian's MinGW-w64 against the dependency prefix: $TORVIX_MINGW_PREFIX,
# default /opt/torvix-mingw, unpacked from ../shared/windows/ when missing (or built with
# scripts/windows/build_prefix.sh).
# Usage: scripts/windows/build.sh [--chosen] [--no-release]
#   --chosen      only the program and the test programs of chosen_tests.txt (the README's test
#                 command), not every test program
#   --no-release  no release folder, zip or installer
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${TORVIX_WINDOWS_BUILD_DIR:-$root/build/windows}"
prefix=${TORVIX_MINGW_PREFIX:-/opt/torvix-mingw}
bash "$root/scripts/setup.sh"

if [ ! -f "$prefix/qt6/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  tarball=$(ls "$root"/../shared/windows/torvix-mingw-prefix.tar.xz 2>/dev/null | head -1 || true)
  if [ -z "$tarball" ]; then
    echo "build.sh: no prefix at $prefix and no ../shared/windows/torvix-mingw-prefix.tar.xz;" \
      "build one with scripts/windows/build_prefix.sh" >&2
    exit 1
  fi
  echo "== unpacking $(basename "$tarball") into $prefix =="
  (cd "$(dirname "$tarball")" && sha256sum -c --quiet SHA256SUMS)
  tmp=$(mktemp -d "$(dirname "$prefix")/.torvix-mingw.XXXXXX" 2>/dev/null || mktemp -d)
  tar -C "$tmp" -xJf "$tarball"
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  mv "$tmp/torvix-mingw" "$prefix"
  rmdir "$tmp"
fi

launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/mingw-toolchain.cmake" \
  -DTORVIX_MINGW_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DTORVIX_WERROR=ON -DTORVIX_BUILD_TESTS=ON "${launcher[@]}" > /dev/null
targets=()
release=yes
for arg in "$@"; do
  case "$arg" in
    --chosen)
      targets=(--target torvix-compressor --target torvix-cli)
      while read -r t; do targets+=("$t"); done < <(grep -v '^#' "$root/scripts/windows/chosen_tests.txt" | grep .)
      ;;
    --no-release) release=no ;;
    *) echo "build.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
# TORVIX_JOBS caps the compile jobs when several builds share the machine.
cmake --build "$build" -j "${TORVIX_JOBS:-$(nproc)}" "${targets[@]}"

if [ "$release" = yes ]; then
  TORVIX_MINGW_PREFIX="$prefix" bash "$root/scripts/windows/package.sh" "$build"
fi
