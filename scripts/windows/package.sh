#!/usr/bin/env bash
# Lays out the Windows release from a built tree and packs it: the folder the update flow and the
# installer scripts expect (the window's executable and the command line's with their DLLs and Qt plugins, the contents folder
# `torvix` with ffmpeg.exe and the icon, Qt's Chinese texts, the licences and where the sources
# are), its zip, and the first-time installer made with NSIS.
# Usage: scripts/windows/package.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
prefix=${TORVIX_MINGW_PREFIX:-/opt/torvix-mingw}
version=$(sed -n 's/^project(torvix_compressor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="torvix-compressor-$version-windows-x64"
out="$build/release"
dir="$out/$name"
mingw_gcc=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
mingw_lib=/usr/x86_64-w64-mingw32/lib

rm -rf "$out"
mkdir -p "$dir/torvix" "$dir/translations" "$dir/licenses"
cp "$build/torvix-compressor.exe" "$build/torvix-cli.exe" "$dir/"
cp "$root/contents/"* "$dir/torvix/"
cp "$prefix/ffmpeg/bin/ffmpeg.exe" "$dir/torvix/"
for plugin in platforms/qwindows styles/qwindowsvistastyle imageformats/qgif imageformats/qico \
    imageformats/qjpeg tls/qschannelbackend tls/qcertonlybackend; do
  mkdir -p "$dir/$(dirname "$plugin")"
  cp "$prefix/qt6/plugins/$plugin.dll" "$dir/$plugin.dll"
done

# The DLLs the executable and the plugins import, found by following the imports (there is no
# windeployqt for a cross build): Qt's from the prefix, the C++ runtime from Debian's MinGW.
dll_source() {
  for d in "$prefix/qt6/bin" "$mingw_gcc" "$mingw_lib"; do
    if [ -f "$d/$1" ]; then echo "$d/$1"; return 0; fi
  done
  return 1
}
pending=("$dir/torvix-compressor.exe" "$dir/torvix-cli.exe" "$dir"/*/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -f "$dir/$dll" ] && continue
    if src=$(dll_source "$dll"); then
      cp "$src" "$dir/$dll"
      pending+=("$dir/$dll")
    fi
  done
done

# Qt's own Chinese texts for the standard dialogs, from Debian's qt6-translations-l10n.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$dir/translations/"

# Licences: the program links Qt (LGPL-3) and ships ffmpeg.exe built with x264 and x265 (GPL-2+).
cp /usr/share/common-licenses/GPL-2 "$dir/licenses/GPL-2.txt"
cp /usr/share/common-licenses/LGPL-2.1 "$dir/licenses/LGPL-2.1.txt"
cp /usr/share/common-licenses/LGPL-3 "$dir/licenses/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$dir/licenses/GPL-3.txt"
cp /usr/share/common-licenses/Apache-2.0 "$dir/licenses/Apache-2.0.txt"
{
  echo "托维视频压缩器 $version for Windows (x64): third-party components and where their sources are"
  echo
  echo "torvix/ffmpeg.exe is FFmpeg built with --enable-gpl and linked with libx264 and libx265:"
  echo "the whole ffmpeg.exe is distributed under the GNU General Public License, version 2 or"
  echo "later (licenses/GPL-2.txt). Qt is used under the GNU Lesser General Public License,"
  echo "version 3 (licenses/LGPL-3.txt), as DLLs that can be replaced."
  echo
  echo "Every component was built from Debian 12's source packages at the versions below; the"
  echo "exact sources are the Debian source packages (\`apt-get source PACKAGE=VERSION\` on Debian"
  echo "12, or https://snapshot.debian.org/), and the program's own repository holds the script"
  echo "that builds them (scripts/windows/build_prefix.sh). On request we send the complete"
  echo "corresponding source of ffmpeg.exe and its libraries on a physical medium for three years."
  echo
  echo "component | Debian source package version | licence"
  grep -v '^#' "$prefix/VERSIONS.txt" | awk -F' [|] ' '{print $1 " | " $2}' | while IFS= read -r line; do
    comp=${line%% *}
    case "$comp" in
      qt6-base) lic="LGPL-3 (licenses/LGPL-3.txt)" ;;
      openssl) lic="Apache-2.0 (licenses/Apache-2.0.txt)" ;;
      chromaprint) lic="MIT, with KissFFT under BSD-3-Clause" ;;
      googletest) continue ;;  # tests only, not shipped
      nlohmann_json) lic="MIT" ;;
      x264|x265|ffmpeg) lic="GPL-2+ (licenses/GPL-2.txt)" ;;
      lame) lic="LGPL-2+ (licenses/LGPL-2.1.txt)" ;;
      opus|libvpx|dav1d) lic="BSD" ;;
      svt-av1) lic="BSD-3-Clause-Clear with the AOM patent licence" ;;
      zimg) lic="WTFPL" ;;
      zlib) lic="zlib" ;;
      *) lic="see its Debian source package" ;;
    esac
    echo "$line | $lic"
  done
  echo "MinGW-w64 runtime (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) | gcc-mingw-w64 12.2.0 | GPL-3 with the GCC Runtime Library Exception; winpthreads MIT"
} > "$dir/licenses/THIRD-PARTY.txt"

# The zip holds the release folder itself, the update package's layout (one top folder).
(cd "$out" && rm -f "$name.zip" && zip -qr -9 "$name.zip" "$name")

# The installer: the types it offers "打开方式" for come from the program's own list.
exts=$(awk '/VIDEO_EXT_TABLE\{/,/\};/' "$root/src/core/profiles.cpp" | grep -o '"[a-z0-9]*"' | tr -d '"')
ext_file="$out/extensions.nsh"
uninst_file="$out/uninstall_files.nsh"
: > "$ext_file"
for e in $exts; do
  printf 'WriteRegStr HKCU "${APP_CLASS}\\SupportedTypes" ".%s" ""\n' "$e" >> "$ext_file"
done
{
  (cd "$dir" && find . -type f ! -path './torvix/*' | sed 's|^\./||' | sort) | while IFS= read -r f; do
    printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
  done
  (cd "$dir" && find . -mindepth 1 -type d ! -path './torvix*' | sed 's|^\./||' | sort -r) | while IFS= read -r d; do
    printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
  done
} > "$uninst_file"
makensis -V2 -DRELEASE_DIR="$dir" -DOUT_FILE="$out/$name-setup.exe" -DVERSION="$version" \
  -DEXTENSIONS_FILE="$ext_file" -DUNINSTALL_FILE="$uninst_file" "$root/scripts/windows/installer.nsi"
rm -f "$ext_file" "$uninst_file"

echo "release: $dir"
echo "zip: $out/$name.zip ($(du -h "$out/$name.zip" | cut -f1))"
echo "installer: $out/$name-setup.exe ($(du -h "$out/$name-setup.exe" | cut -f1))"
