#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: does nothing when everything is present. Run as root (or with sudo available).
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  lld  # links the test programs faster than the default linker
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n  # Qt's own Chinese texts for the standard dialogs
  qt6-l10n-tools  # lupdate and lrelease: the English catalogue (translations/torvix_en.ts)
  libssl-dev openssl nlohmann-json3-dev
  libchromaprint-dev  # audio fingerprints for the opening and ending detection
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-tidy  # the naming and bug-finding checks of scripts/test.sh (.clang-tidy)
  dbus-daemon  # the private buses of the sleep, taskbar and notification tests
  ffmpeg xvfb xauth x11-apps x11-utils imagemagick
  xdotool  # scripts/screenshot.sh presses the start key for the mid-run picture
  fonts-wqy-microhei fonts-noto-color-emoji fonts-symbola
  fonts-dejavu-core  # the Latin face Wine is given for Segoe UI and Tahoma
  unzip zip python3
  g++-mingw-w64-x86-64-posix  # the Windows build (scripts/windows/) and its syntax check
  wine wine64  # runs the Windows build's self-test, window and tests
  nsis  # makensis: the Windows installer
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
