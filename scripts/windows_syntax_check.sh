#!/usr/bin/env bash
# Checks that every source under src/ compiles for Windows, Q_OS_WIN branches included: each file
# goes through the MinGW-w64 cross compiler with -fsyntax-only, against the installed Qt headers
# (the Windows build uses the same Qt version). Nothing is built.
# Usage: scripts/windows_syntax_check.sh [source.cpp...]   (default: every .cpp under src/)
# Exits non-zero when any file fails; the compiler's messages go to standard error. Sources that
# passed before and are unchanged pass from a cache (TORVIX_SYNTAX_CACHE, default
# build/windows-syntax).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

cxx=${TORVIX_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
if ! command -v "$cxx" >/dev/null; then
  echo "windows syntax check: $cxx not found (scripts/setup.sh installs it)" >&2
  exit 1
fi

qt_include=$(pkg-config --variable=includedir Qt6Core)
cache=${TORVIX_SYNTAX_CACHE:-$root/build/windows-syntax}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The cross compiler must not see the Linux system headers (it has its own C library and
# Windows headers), so the three libraries the sources take from /usr/include are exposed through
# a folder of their own, always at the same place so that the cache keys stay the same. The host
# compiler says where their headers live.
host_deps=$(printf '#include <nlohmann/json.hpp>\n#include <openssl/evp.h>\n#include <chromaprint.h>\n' |
  g++ -std=c++20 -x c++ -M - -o - 2>/dev/null | tr ' \\' '\n\n')
header_dir() { # the folder above "<lib>/<file>" in the host's dependency list
  local hit
  hit=$(grep -m1 -E "/$1\$" <<<"$host_deps") || {
    echo "windows syntax check: $1 not found on this system" >&2
    exit 1
  }
  dirname "$(dirname "$hit")"
}
rm -rf "$cache/include"
mkdir -p "$cache/include/openssl" "$cache/passed"
ln -s "$(header_dir nlohmann/json.hpp)/nlohmann" "$cache/include/nlohmann"
# OpenSSL keeps the configuration headers of each architecture in a second folder.
for dir in "$(header_dir openssl/opensslv.h)" "$(header_dir openssl/configuration.h)"; do
  ln -sf "$dir"/openssl/*.h "$cache/include/openssl/"
done
# Chromaprint is one header at the top of the include folder (it needs only <stdint.h>).
chromaprint=$(grep -m1 -E '/chromaprint\.h$' <<<"$host_deps") || {
  echo "windows syntax check: chromaprint.h not found on this system" >&2
  exit 1
}
ln -s "$chromaprint" "$cache/include/chromaprint.h"

# What the Windows build defines: MinGW itself defines _WIN32 and WIN32, Qt's targets add
# UNICODE and _UNICODE, and Qt's headers derive Q_OS_WIN from _WIN32.
flags=(
  -fsyntax-only -std=c++20 -Wall -Wextra -Wpedantic -Werror
  -DWIN32 -D_WIN32 -DUNICODE -D_UNICODE
  -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB
  -DQT_DISABLE_DEPRECATED_UP_TO=0x050F00
  -I"$root/src"
  -isystem "$qt_include" -isystem "$qt_include/QtCore" -isystem "$qt_include/QtGui"
  -isystem "$qt_include/QtWidgets" -isystem "$qt_include/QtNetwork"
  -isystem "$cache/include"
)

if [ $# -gt 0 ]; then
  mapfile -t sources < <(realpath -- "$@")
else
  mapfile -t sources < <(cd "$root" && find src -name '*.cpp' | sort)
fi

# A source whose preprocessed text, flags and compiler are unchanged since it last passed is not
# compiled again: preprocessing takes a fraction of a second, compiling several seconds.
printf '%s\n' "${flags[@]}" >"$work/flags"
"$cxx" --version >"$work/compiler"
touch "$work/started"

# One compiler per source, two at a time. Each failure keeps its messages in a file of its own,
# so the output of the two jobs never interleaves.
export cxx work root cache
status=0
printf '%s\0' "${sources[@]}" |
  xargs -0 -n1 -P2 bash -c '
    mapfile -t flags <"$work/flags"
    pre=("${flags[@]/-fsyntax-only/-E}")
    key=$(cd "$root" && { cat "$work/flags" "$work/compiler"; "$cxx" "${pre[@]}" "$1" 2>&1; } |
      sha256sum | cut -c1-64)
    if [ -e "$cache/passed/$key" ]; then
      touch "$cache/passed/$key"
    elif out=$(cd "$root" && "$cxx" "${flags[@]}" "$1" 2>&1); then
      touch "$cache/passed/$key"
    else
      printf "%s\n" "$out" >"$work/failed.${1//\//_}"
    fi
  ' _ || status=$?
# After a run over every source, passes not seen in it belong to older versions of the sources.
if [ $# -eq 0 ]; then
  find "$cache/passed" -type f ! -newer "$work/started" -delete
fi

failed=("$work"/failed.*)
if [ -e "${failed[0]}" ]; then
  cat "${failed[@]}" >&2
  echo "windows syntax check: ${#failed[@]} of ${#sources[@]} sources do not compile for Windows" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "windows syntax check: the compiler could not be run (status $status)" >&2
  exit 1
fi
echo "windows syntax check: passed (${#sources[@]} sources)"
