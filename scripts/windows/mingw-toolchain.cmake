# CMake toolchain for the Windows build: x86_64, Debian 12's MinGW-w64 (posix threads), against the
# dependency prefix (qt6/, deps/, ffmpeg/) that scripts/windows/build.sh unpacks or
# scripts/windows/build_prefix.sh builds. The prefix comes from -DTORVIX_MINGW_PREFIX=..., else the
# environment variable of the same name, else /opt/torvix-mingw.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR /usr/bin/${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${_triple}-ranlib CACHE FILEPATH "")

if(NOT DEFINED TORVIX_MINGW_PREFIX)
  if(DEFINED ENV{TORVIX_MINGW_PREFIX})
    set(TORVIX_MINGW_PREFIX $ENV{TORVIX_MINGW_PREFIX})
  else()
    set(TORVIX_MINGW_PREFIX /opt/torvix-mingw)
  endif()
endif()
set(TORVIX_MINGW_PREFIX "${TORVIX_MINGW_PREFIX}" CACHE PATH "The Windows dependency prefix")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TORVIX_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${TORVIX_MINGW_PREFIX}/qt6 ${TORVIX_MINGW_PREFIX}/deps
    ${TORVIX_MINGW_PREFIX}/ffmpeg)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross-built .pc files, never the Linux ones.
set(ENV{PKG_CONFIG_LIBDIR}
    "${TORVIX_MINGW_PREFIX}/deps/lib/pkgconfig:${TORVIX_MINGW_PREFIX}/ffmpeg/lib/pkgconfig:${TORVIX_MINGW_PREFIX}/qt6/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Qt's host tools (moc, rcc, uic) come from Debian's qt6-base-dev-tools.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "")
endif()

# Windows test programs (gtest discovery, try_run) run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
