#!/usr/bin/env bash
# Rebuilds the Windows (x86_64, MinGW-w64) dependency prefix from Debian 12's own source packages:
# Qt 6.4 qtbase (DLLs), OpenSSL 3.0, chromaprint, GoogleTest, nlohmann_json, and a static
# ffmpeg 5.1 with x264, x265, opus, lame, libvpx, zimg, SVT-AV1 and dav1d. The layout (qt6/, deps/,
# ffmpeg/, mingw-toolchain.cmake, VERSIONS.txt) is the one scripts/windows/build.sh expects.
#
#   bash scripts/windows/build_prefix.sh [PREFIX]
#
# PREFIX defaults to build/mingw-prefix in the repository. /opt/torvix-mingw (the shared prefix) is
# only written when TORVIX_PREFIX_OVERWRITE=1. Sources and build trees go under build/prefix-src/.
# Environment:
#   JOBS=N                    parallel jobs (default: nproc)
#   TORVIX_PREFIX_BUILD=DIR   build folder (default: build/prefix-src)
#   TORVIX_COMPONENTS="..."   build only these (names as in COMPONENTS below); finished ones are
#                             remembered in the build folder, so a rerun resumes where it stopped
#   TORVIX_SKIP_APT=1         skip apt-get update/install and the deb-src sources file
#
# Needs root for apt (it installs the build dependencies and writes
# /etc/apt/sources.list.d/torvix-deb-src.sources so that `apt-get source` works).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(realpath -m "${1:-$root/build/mingw-prefix}")
build=$(realpath -m "${TORVIX_PREFIX_BUILD:-$root/build/prefix-src}")
jobs=${JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
CC_W=$triple-gcc-posix
CXX_W=$triple-g++-posix

if [ "$prefix" = /opt/torvix-mingw ] && [ "${TORVIX_PREFIX_OVERWRITE:-0}" != 1 ]; then
  echo "build_prefix.sh: refusing to write the shared prefix /opt/torvix-mingw" \
    "(set TORVIX_PREFIX_OVERWRITE=1 to do it anyway)" >&2
  exit 2
fi

COMPONENTS="qt6 openssl chromaprint googletest nlohmann_json x264 x265 opus lame libvpx zimg svtav1 dav1d zlib ffmpeg"
want=${TORVIX_COMPONENTS:-$COMPONENTS}

# Debian 12 source package and version of each component (apt syntax, with epoch).
declare -A SRCPKG=(
  [qt6]=qt6-base [openssl]=openssl [chromaprint]=chromaprint [x264]=x264 [x265]=x265 [opus]=opus
  [lame]=lame [libvpx]=libvpx [zimg]=zimg [svtav1]=svt-av1 [dav1d]=dav1d [ffmpeg]=ffmpeg)
declare -A SRCVER=(
  [qt6]=6.4.2+dfsg-10 [openssl]=3.0.22-1~deb12u2 [chromaprint]=1.5.1-2
  [x264]=2:0.164.3095+gitbaee400-3 [x265]=3.5-2 [opus]=1.3.1-3 [lame]=3.100-6
  [libvpx]=1.12.0-1+deb12u5 [zimg]=3.0.4+ds1-1 [svtav1]=1.4.1+dfsg-1 [dav1d]=1.0.0-2+deb12u1
  [ffmpeg]=7:5.1.9-0+deb12u1)

BUILD_DEPS="dpkg-dev xz-utils make perl python3 nasm meson ninja-build cmake autoconf automake libtool
  pkg-config qt6-base-dev qt6-base-dev-tools gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  mingw-w64-x86-64-dev libz-mingw-w64-dev googletest nlohmann-json3-dev"

mkdir -p "$build/src" "$build/done" "$build/recipes" "$build/logs" "$prefix/deps" "$prefix/qt6" "$prefix/ffmpeg"
log() { echo "== $(date -u +%H:%M:%S) $*"; }
has() { case " $want " in *" $1 "*) return 0 ;; esac; return 1; }
done_already() { [ -f "$build/done/$1" ] && [ "$(cat "$build/done/$1")" = "$prefix" ]; }
mark_done() { echo "$prefix" > "$build/done/$1"; }
# recipe NAME "component | source | flags": one VERSIONS.txt line, with the prefix spelt <prefix>.
recipe() {
  local line=${2//"$prefix"/<prefix>}
  line=${line//"$build"/<build>}
  echo "$line" > "$build/recipes/$1"
}
nover() { echo "${1#*:}"; }          # version without the epoch
upver() { local v=${1#*:}; echo "${v%-*}"; }   # upstream version

# The flags every build shares: no build paths in the binaries.
MAPFLAGS="-ffile-prefix-map=$build=. -ffile-prefix-map=$prefix=."

# --- apt: deb-src, build dependencies ---------------------------------------------------------------
if [ "${TORVIX_SKIP_APT:-0}" != 1 ]; then
  t0=$SECONDS
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding Debian 12 deb-src lines (/etc/apt/sources.list.d/torvix-deb-src.sources)"
    cat > /etc/apt/sources.list.d/torvix-deb-src.sources <<'EOF'
# Written by torvix scripts/windows/build_prefix.sh: source packages for the Windows prefix.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  log "apt-get update"
  apt-get update -q
  log "installing build dependencies"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $BUILD_DEPS
  log "apt done in $((SECONDS - t0)) s"
fi

# --- sources -------------------------------------------------------------------------------------
# fetch NAME MODE: unpack the component's Debian source into $build/src/NAME.
#   MODE=orig   the upstream tarball Debian ships (no Debian patches)
#   MODE=debian dpkg-source -x (Debian patches applied)
# Asks for the version above; when the archive has moved on, takes the current one and says so.
declare -A GOTVER=()
fetch() {
  local name=$1 mode=$2 pkg=${SRCPKG[$1]} ver=${SRCVER[$1]} dl="$build/src/dl-$1"
  rm -rf "$build/src/$name" "$dl"
  mkdir -p "$dl"
  if ! (cd "$dl" && apt-get source -q --download-only "$pkg=$ver" >"$build/logs/fetch-$name.log" 2>&1); then
    echo "build_prefix.sh: $pkg $ver is no longer in the archive; using the current version" >&2
    (cd "$dl" && apt-get source -q --download-only "$pkg" >>"$build/logs/fetch-$name.log" 2>&1)
  fi
  local dsc
  dsc=$(ls "$dl"/*.dsc | head -1)
  ver=$(sed -n 's/^Version: //p' "$dsc")
  GOTVER[$name]=$ver
  if [ "$mode" = debian ]; then
    dpkg-source --no-check -x "$dsc" "$build/src/$name" >>"$build/logs/fetch-$name.log"
  else
    local orig tmp
    orig=$(ls "$dl"/*.orig.tar.* | grep -v '\.asc$' | head -1)
    tmp=$(mktemp -d "$build/src/.x.XXXXXX")
    tar -C "$tmp" -xf "$orig"
    if [ "$(ls -A "$tmp" | wc -l)" = 1 ] && [ -d "$tmp/$(ls -A "$tmp")" ]; then
      mv "$tmp/$(ls -A "$tmp")" "$build/src/$name"
      rmdir "$tmp"
    else
      mv "$tmp" "$build/src/$name"
    fi
  fi
}
srcdesc() { # "pkg ver (how)"
  echo "${SRCPKG[$1]} $(nover "${GOTVER[$1]}") ($2)"
}

toolchain="$prefix/mingw-toolchain.cmake"
install -m 644 "$root/scripts/windows/mingw-toolchain.cmake" "$toolchain"
CMAKE_CROSS=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTORVIX_MINGW_PREFIX="$prefix")

export PKG_CONFIG_LIBDIR="$prefix/deps/lib/pkgconfig"
export PKG_CONFIG_PATH=
unset PKG_CONFIG_SYSROOT_DIR || true

# run NAME CMD...: runs in a subshell, output to logs/NAME.log, tail on failure.
run() {
  local name=$1; shift
  if ! ( "$@" ) >>"$build/logs/$name.log" 2>&1; then
    tail -40 "$build/logs/$name.log" >&2
    echo "build_prefix.sh: $name failed, log: $build/logs/$name.log" >&2
    exit 1
  fi
}

# pc_relocate: every .pc gets ${pcfiledir}-relative paths, so the prefix can be moved:
# prefix=${pcfiledir}/../.., its own tree spelt ${prefix}, the other trees ${pcfiledir}/../../../.
pc_relocate() {
  local f tree
  for f in "$prefix"/*/lib/pkgconfig/*.pc; do
    [ -f "$f" ] || continue
    tree=$(dirname "$(dirname "$(dirname "$f")")")
    grep -q '^prefix=' "$f" || sed -i "1i prefix=$tree" "$f"
    # (an ffmpeg rebuilt against relocated .pc files sees <tree>/lib/pkgconfig/../../lib)
    sed -i -e 's|/lib/pkgconfig/\.\./\.\./lib|/lib|g' \
      -e "/^prefix=/!s|$tree|\${prefix}|g" -e "s|$prefix/|\${pcfiledir}/../../../|g" \
      -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$f"
  done
}

declare -A TOOK=()
step() { # step NAME FUNCTION
  local name=$1 fn=$2
  has "$name" || return 0
  if done_already "$name"; then log "$name: already built"; return 0; fi
  log "$name: start"
  : > "$build/logs/$name.log"
  local t0=$SECONDS
  "$fn"
  TOOK[$name]=$((SECONDS - t0))
  echo "${TOOK[$name]}" > "$build/done/$name.seconds"
  mark_done "$name"
  log "$name: done in ${TOOK[$name]} s"
}

# --- the components --------------------------------------------------------------------------------
build_qt6() {
  fetch qt6 orig
  local b="$build/qt6-build" flags=(
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DCMAKE_INSTALL_PREFIX="$prefix/qt6" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_GENERATE_SBOM=OFF
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_openssl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DQT_FEATURE_sql_sqlite=OFF)
  # direct2d stays on (the qdirect2d platform plugin), as in the shared prefix.
  rm -rf "$b"; mkdir -p "$b"
  run qt6 env CFLAGS="$MAPFLAGS" CXXFLAGS="$MAPFLAGS" \
    cmake -S "$build/src/qt6" -B "$b" "${CMAKE_CROSS[@]}" "${flags[@]}"
  run qt6 cmake --build "$b" --parallel "$jobs"
  run qt6 cmake --install "$b"
  # Qt records the chainloaded toolchain file by absolute path: make it relative to the prefix.
  sed -i "s|\"$toolchain\"|\"\${CMAKE_CURRENT_LIST_DIR}/../../../../mingw-toolchain.cmake\"|" \
    "$prefix/qt6/lib/cmake/Qt6/qt.toolchain.cmake"
  recipe qt6 "qt6-base (qtbase $(upver "${GOTVER[qt6]}" | sed 's/+dfsg//'), qt6/) | $(srcdesc qt6 "orig tarball") | cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE=$toolchain ${flags[*]} (modules Core Gui Widgets Network Test; platforms windows direct2d offscreen minimal)"
}

build_openssl() {
  fetch openssl orig
  local s="$build/src/openssl" flags=(mingw64 no-shared no-tests no-engine no-module no-legacy
    --prefix="$prefix/deps" --libdir=lib CC=$CC_W AR=$triple-ar RANLIB=$triple-ranlib RC=$triple-windres)
  # Relative source paths (configured in the source tree), so no file-prefix-map here.
  run openssl bash -c "cd '$s' && ./Configure ${flags[*]}"
  run openssl make -C "$s" -j"$jobs" build_libs
  run openssl make -C "$s" install_dev
  recipe openssl "openssl $(upver "${GOTVER[openssl]}") (deps/, static libcrypto+libssl) | $(srcdesc openssl "orig tarball") | Configure ${flags[*]}; make build_libs install_dev (no file-prefix-map: relative source paths)"
}

build_chromaprint() {
  fetch chromaprint orig
  local b="$build/chromaprint-build" flags=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DBUILD_TOOLS=OFF -DBUILD_TESTS=OFF -DFFT_LIB=kissfft
    -DKISSFFT_SOURCE_DIR="$build/src/chromaprint/src/3rdparty/kissfft")
  rm -rf "$b"
  run chromaprint env CFLAGS="$MAPFLAGS" CXXFLAGS="$MAPFLAGS" cmake -S "$build/src/chromaprint" -B "$b" \
    "${CMAKE_CROSS[@]}" -DCMAKE_INSTALL_PREFIX="$prefix/deps" "${flags[@]}"
  run chromaprint cmake --build "$b" --parallel "$jobs"
  run chromaprint cmake --install "$b"
  # A static chromaprint needs CHROMAPRINT_NODLL (else its header says dllimport) and the C++
  # runtime (it is C++). -lstdc++ stays on Libs, as in the shared prefix; the project's CMake
  # drops it on Windows and links the C++ runtime itself.
  local pc="$prefix/deps/lib/pkgconfig/libchromaprint.pc"
  sed -i -e '/^Libs:/{/-lstdc++/!s/$/ -lstdc++/}' -e '/^Cflags:/{/CHROMAPRINT_NODLL/!s/$/ -DCHROMAPRINT_NODLL/}' "$pc"
  recipe chromaprint "chromaprint $(upver "${GOTVER[chromaprint]}") (deps/, static) | $(srcdesc chromaprint "orig tarball") | cmake ${flags[*]//"$build/src/chromaprint/"/}; .pc adds -DCHROMAPRINT_NODLL and -lstdc++"
}

build_googletest() {
  local v b="$build/googletest-build" flags=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON)
  v=$(dpkg-query -W -f='${Version}' googletest)
  rm -rf "$b"
  run googletest env CFLAGS="$MAPFLAGS" CXXFLAGS="$MAPFLAGS" cmake -S /usr/src/googletest -B "$b" \
    "${CMAKE_CROSS[@]}" -DCMAKE_INSTALL_PREFIX="$prefix/deps" "${flags[@]}"
  run googletest cmake --build "$b" --parallel "$jobs"
  run googletest cmake --install "$b"
  recipe googletest "googletest $(upver "$v") (deps/, static gtest+gmock) | googletest $v (/usr/src/googletest) | cmake ${flags[*]}"
}

build_nlohmann_json() {
  local v d="$prefix/deps"
  v=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
  mkdir -p "$d/include" "$d/share/cmake" "$d/share/pkgconfig" "$d/lib/pkgconfig"
  rm -rf "$d/include/nlohmann" "$d/share/cmake/nlohmann_json"
  cp -a /usr/include/nlohmann "$d/include/"
  cp -a /usr/share/cmake/nlohmann_json "$d/share/cmake/"
  # Debian's .pc names /usr/include; this one points into the prefix.
  cat > "$d/lib/pkgconfig/nlohmann_json.pc" <<EOF
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include

Name: nlohmann_json
Description: JSON for Modern C++
Version: $(upver "$v")
Cflags: -I\${includedir}
EOF
  recipe nlohmann_json "nlohmann_json $(upver "$v") (deps/, header-only) | nlohmann-json3 $v (binary package nlohmann-json3-dev) | copied: /usr/include/nlohmann, /usr/share/cmake/nlohmann_json, nlohmann_json.pc"
}

build_x264() {
  fetch x264 orig
  local s="$build/src/x264" flags=(--host=$triple --cross-prefix=$triple- --prefix="$prefix/deps"
    --enable-static --disable-cli --enable-strip --disable-opencl)
  run x264 bash -c "cd '$s' && CC=$CC_W CFLAGS='$MAPFLAGS' ./configure ${flags[*]}"
  run x264 make -C "$s" -j"$jobs"
  run x264 make -C "$s" install-lib-static
  recipe x264 "x264 $(upver "${GOTVER[x264]}" | sed 's/+git.*//') (deps/, static libx264) | $(srcdesc x264 "orig tarball") | configure ${flags[*]}"
}

build_x265() {
  fetch x265 orig
  local b="$build/x265-build" flags=(-DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_CLI=OFF
    -DENABLE_ASSEMBLY=ON)
  rm -rf "$b"
  run x265 env CFLAGS="$MAPFLAGS" CXXFLAGS="$MAPFLAGS" cmake -S "$build/src/x265/source" -B "$b" \
    "${CMAKE_CROSS[@]}" -DCMAKE_INSTALL_PREFIX="$prefix/deps" "${flags[@]}"
  run x265 cmake --build "$b" --parallel "$jobs"
  run x265 cmake --install "$b"
  # x265 lists the Linux link of its compiler (-lgcc_s -lgcc ...); MinGW's static link wants only
  # the C++ runtime.
  sed -i 's|^Libs.private:.*|Libs.private: -lstdc++|' "$prefix/deps/lib/pkgconfig/x265.pc"
  rm -f "$prefix"/deps/bin/libx265*.dll "$prefix"/deps/lib/libx265.dll.a
  recipe x265 "x265 $(upver "${GOTVER[x265]}") (deps/, static, 8-bit) | $(srcdesc x265 "orig tarball") | cmake source/ ${flags[*]}; .pc Libs.private=-lstdc++"
}

build_opus() {
  fetch opus orig
  local s="$build/src/opus" flags=(--host=$triple --enable-static --disable-shared --disable-doc
    --disable-extra-programs)
  run opus bash -c "cd '$s' && ./configure ${flags[*]} --prefix='$prefix/deps' CC=$CC_W CFLAGS='-O2 $MAPFLAGS'"
  run opus make -C "$s" -j"$jobs"
  run opus make -C "$s" install
  # opus is built with the stack protector (MinGW: libssp).
  sed -i '/^Libs.private:/{/-lssp/!s/$/ -lssp/}' "$prefix/deps/lib/pkgconfig/opus.pc"
  recipe opus "opus $(upver "${GOTVER[opus]}") (deps/, static) | $(srcdesc opus "orig tarball") | configure ${flags[*]} CFLAGS=-O2; .pc Libs.private += -lssp"
}

build_lame() {
  fetch lame orig
  local s="$build/src/lame" flags=(--host=$triple --enable-static --disable-shared --disable-frontend
    --disable-decoder --disable-gtktest)
  run lame bash -c "cd '$s' && ./configure ${flags[*]} --prefix='$prefix/deps' CC=$CC_W CFLAGS='-O2 $MAPFLAGS'"
  run lame make -C "$s" -j"$jobs"
  run lame make -C "$s" install
  recipe lame "lame $(upver "${GOTVER[lame]}") (deps/, static libmp3lame) | $(srcdesc lame "orig tarball") | configure ${flags[*]} CFLAGS=-O2"
}

build_libvpx() {
  fetch libvpx debian
  local s="$build/src/libvpx" b="$build/libvpx-build" flags=(--target=x86_64-win64-gcc --enable-static
    --disable-shared --as=nasm --disable-examples --disable-tools --disable-docs --disable-unit-tests
    --enable-vp9-highbitdepth --enable-runtime-cpu-detect)
  rm -rf "$b"; mkdir -p "$b"
  run libvpx bash -c "cd '$b' && CROSS=$triple- CC=$CC_W CXX=$CXX_W AR=$triple-ar LD=$CC_W \
    EXTRA_CFLAGS='$MAPFLAGS' '$s/configure' ${flags[0]} --prefix='$prefix/deps' --libdir='$prefix/deps/lib' ${flags[*]:1}"
  run libvpx make -C "$b" -j"$jobs"
  run libvpx make -C "$b" install
  recipe libvpx "libvpx $(upver "${GOTVER[libvpx]}") (deps/, static) | $(srcdesc libvpx "dpkg-source -x, Debian patches applied") | configure ${flags[*]}"
}

build_zimg() {
  fetch zimg debian
  local s="$build/src/zimg" flags=(--host=$triple --enable-static --disable-shared)
  run zimg bash -c "cd '$s' && autoreconf -fi"
  run zimg bash -c "cd '$s' && ./configure ${flags[*]} --prefix='$prefix/deps' CC=$CC_W CXX=$CXX_W \
    CFLAGS='-O2 $MAPFLAGS' CXXFLAGS='-O2 $MAPFLAGS'"
  run zimg make -C "$s" -j"$jobs"
  run zimg make -C "$s" install
  recipe zimg "zimg $(upver "${GOTVER[zimg]}" | sed 's/+ds.*//') (deps/, static) | $(srcdesc zimg "dpkg-source -x; autoreconf -fi") | configure ${flags[*]} CXXFLAGS=-O2"
}

build_svtav1() {
  fetch svtav1 debian
  local b="$build/svtav1-build" flags=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_APPS=OFF
    -DBUILD_DEC=OFF -DBUILD_TESTING=OFF -DENABLE_NASM=ON -DEXCLUDE_HASH=ON)
  rm -rf "$b"
  run svtav1 env CFLAGS="$MAPFLAGS" CXXFLAGS="$MAPFLAGS" cmake -S "$build/src/svtav1" -B "$b" \
    "${CMAKE_CROSS[@]}" -DCMAKE_INSTALL_PREFIX="$prefix/deps" -DCMAKE_INSTALL_LIBDIR=lib "${flags[@]}"
  run svtav1 cmake --build "$b" --parallel "$jobs"
  run svtav1 cmake --install "$b"
  recipe svtav1 "svt-av1 $(upver "${GOTVER[svtav1]}" | sed 's/+dfsg//') (deps/, static encoder libSvtAv1Enc) | $(srcdesc svtav1 "dpkg-source -x") | cmake ${flags[*]}"
}

build_dav1d() {
  fetch dav1d debian
  local b="$build/dav1d-build" cross="$build/meson-cross.ini" flags=(--buildtype=release
    -Ddefault_library=static -Denable_tools=false -Denable_tests=false -Denable_examples=false)
  cat > "$cross" <<EOF
[binaries]
c = '$CC_W'
cpp = '$CXX_W'
ar = '$triple-ar'
strip = '$triple-strip'
windres = '$triple-windres'
pkgconfig = 'pkg-config'
nasm = 'nasm'

[built-in options]
c_args = [$(printf "'%s', " $MAPFLAGS)]

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
  rm -rf "$b"
  run dav1d meson setup "$b" "$build/src/dav1d" --cross-file "$cross" --prefix="$prefix/deps" \
    --libdir=lib "${flags[@]}"
  run dav1d ninja -C "$b" -j"$jobs"
  run dav1d meson install -C "$b"
  local patches
  patches=$(sed -n 's/\.patch$//p' "$build/src/dav1d/debian/patches/series" 2>/dev/null | tr '\n' ' ')
  recipe dav1d "dav1d $(upver "${GOTVER[dav1d]}") (deps/, static) | $(srcdesc dav1d "dpkg-source -x, ${patches:+${patches% } patch applied}") | meson ${flags[*]}"
}

build_zlib() {
  local v
  v=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
  test -f /usr/$triple/lib/libz.a
  recipe zlib "zlib $(upver "$v" | sed 's/+dfsg//') (linked into ffmpeg.exe, not shipped) | libz-mingw-w64-dev $v (Debian binary package) | -"
}

build_ffmpeg() {
  fetch ffmpeg orig
  local s="$build/src/ffmpeg" b="$build/ffmpeg-build" flags=(--prefix="$prefix/ffmpeg" --target-os=mingw32
    --arch=x86_64 --cross-prefix=$triple- --cc=$CC_W --cxx=$CXX_W --pkg-config=pkg-config
    --pkg-config-flags=--static --enable-gpl --enable-libx264 --enable-libx265 --enable-libopus
    --enable-libmp3lame --enable-libvpx --enable-libzimg --enable-libsvtav1 --enable-libdav1d
    --enable-static --disable-shared --disable-doc --disable-ffplay --disable-debug --disable-network
    --enable-w32threads --enable-zlib)
  rm -rf "$b"; mkdir -p "$b"
  # ffmpeg compiles through the src link configure makes in the build folder: its paths are
  # relative already. Debian's zlib.pc (libz-mingw-w64-dev) gives the -lz.
  run ffmpeg env PKG_CONFIG_LIBDIR="$prefix/deps/lib/pkgconfig:/usr/$triple/lib/pkgconfig" \
    bash -c "cd '$b' && '$s/configure' ${flags[*]} --extra-cflags='-I$prefix/deps/include' \
    --extra-ldflags='-static -L$prefix/deps/lib'"
  run ffmpeg make -C "$b" -j"$jobs"
  run ffmpeg make -C "$b" install
  recipe ffmpeg "ffmpeg $(upver "${GOTVER[ffmpeg]}") (ffmpeg/: static ffmpeg.exe, ffprobe.exe, libav*.a) | $(srcdesc ffmpeg "orig tarball") | configure ${flags[*]} --extra-cflags=-I$prefix/deps/include --extra-ldflags=-static -L$prefix/deps/lib (no file-prefix-map: relative src/ paths)"
}

# Qt first: it takes longest and needs none of the others.
step qt6 build_qt6
step openssl build_openssl
step chromaprint build_chromaprint
step googletest build_googletest
step nlohmann_json build_nlohmann_json
step x264 build_x264
step x265 build_x265
step opus build_opus
step lame build_lame
step libvpx build_libvpx
step zimg build_zimg
step svtav1 build_svtav1
step dav1d build_dav1d
step zlib build_zlib
step ffmpeg build_ffmpeg
pc_relocate

# Qt's installed files that name the build or source folder: the .prl build dirs, the bundled
# libraries' include dirs (sources not installed), the source tree; target_qt.conf as qmake wants it
# for a prefix that can move (host tools from Debian's /usr).
qt_tidy() {
  local q="$prefix/qt6"
  sed -i '/^QMAKE_PRL_BUILD_DIR = /d' "$q"/lib/*.prl
  sed -i "s|^\(QMAKE_INCDIR_[A-Z0-9_]* =\) $build/.*|\1|" "$q"/mkspecs/modules/qt_ext_*.pri
  sed -i "s|^set(QT_SOURCE_TREE \"$build/[^\"]*\"|set(QT_SOURCE_TREE \"\"|" \
    "$q/lib/cmake/Qt6BuildInternals/QtBuildInternalsExtra.cmake"
  sed -i -e 's|^Prefix=.*|Prefix=..|' -e 's|^HostPrefix=.*|HostPrefix=/usr|' \
    -e "s|^HostData=.*|HostData=$q|" "$q/bin/target_qt.conf"
  # qmake and qtpaths (Debian's host tools) get their qt.conf for wherever the prefix is now.
  local tool
  for tool in qmake qtpaths; do
    cat > "$q/bin/$tool" <<EOF
#!/bin/sh
# Cross-built Qt for Windows: run the host (Debian) $tool with a qt.conf for wherever this folder is.
d=\$(cd "\$(dirname "\$0")" && /bin/pwd)
conf="\$d/target_qt.conf"
body="[Paths]
Prefix=..
HostPrefix=/usr
HostBinaries=lib/qt6/bin
HostLibraries=lib/x86_64-linux-gnu
HostLibraryExecutables=lib/qt6/libexec
HostData=\$(dirname "\$d")
Sysroot=
SysrootifyPrefix=false
TargetSpec=win32-g++
HostSpec="
if [ "\$(cat "\$conf" 2>/dev/null)" != "\$body" ]; then
  printf '%s\\n' "\$body" > "\$conf" 2>/dev/null || { conf=\$(mktemp); printf '%s\\n' "\$body" > "\$conf"; }
fi
exec /usr/lib/qt6/bin/$tool -qtconf "\$conf" "\$@"
EOF
    chmod 755 "$q/bin/$tool"
  done
}
if [ -f "$prefix/qt6/bin/target_qt.conf" ]; then qt_tidy; fi

# The DLLs and programs carry the MinGW runtime's debug info (crtdll.c and the like): dropped, as
# in the shared prefix (their code is untouched).
find "$prefix" \( -name '*.dll' -o -name '*.exe' \) -exec $triple-strip --strip-debug {} +

# libtool archives name absolute build paths; the static libraries do without them.
rm -f "$prefix"/deps/lib/*.la

# --- VERSIONS.txt ----------------------------------------------------------------------------------
ver_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "?"; }
{
  echo "# torvix-mingw: x86_64-w64-mingw32 (Windows x64) prefix built on Debian 12 from Debian 12 source packages (scripts/windows/build_prefix.sh)."
  echo "# Toolchain: gcc/g++-mingw-w64-x86-64-posix $(ver_of g++-mingw-w64-x86-64-posix), mingw-w64-x86-64-dev $(ver_of mingw-w64-x86-64-dev), cmake $(ver_of cmake), nasm $(ver_of nasm), meson $(ver_of meson). Use mingw-toolchain.cmake beside this file (pass -DTORVIX_MINGW_PREFIX=<prefix>)."
  echo "# Format: component | source package version | configure flags. <prefix> = this folder; builds used C/CXX flags -ffile-prefix-map=<build>=. -ffile-prefix-map=<prefix>=. unless noted."
  for c in $COMPONENTS; do
    [ -f "$build/recipes/$c" ] && cat "$build/recipes/$c"
  done
} > "$prefix/VERSIONS.txt"

missing=""
for c in $COMPONENTS; do done_already "$c" || missing="$missing $c"; done
log "prefix: $prefix"
for c in $COMPONENTS; do
  [ -f "$build/done/$c.seconds" ] && printf '   %-14s %5s s\n' "$c" "$(cat "$build/done/$c.seconds")"
done
if [ -n "$missing" ]; then
  echo "build_prefix.sh: not built yet:$missing" >&2
fi
