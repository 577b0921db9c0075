# Sourced by the Windows scripts: a Wine of the build's own, made afresh when missing, in which the
# cross-built programs and tests run. Needs $root (the source tree) and $build (build/windows).
#   WINEPREFIX       $build/wine: a clean prefix whose Desktop and Documents are real folders (a
#                    new prefix links them to $HOME, and tests write there)
#   FONTCONFIG_FILE  the system's fonts less Noto Color Emoji: Qt's GDI font engine crashes on
#                    that colour font under Wine (QWindowsFontEngine::getCMap), 3 starts out of 4
#   WINEPATH         the Qt and MinGW runtime DLLs and ffmpeg.exe, for programs run from the build
#   QT_QPA_FONTDIR   (passed as WINEQT_QPA_FONTDIR) the same fonts for the tests' offscreen
#                    platform, which reads one font folder and finds none in the prefix's
prefix=${TORVIX_MINGW_PREFIX:-/opt/torvix-mingw}
export WINEPREFIX="${TORVIX_WINEPREFIX:-$build/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
export FONTCONFIG_FILE="$build/wine-fonts.conf"
export WINEQT_QPA_FONTDIR="Z:$build/wine-fonts"
export WINEPATH="$prefix/qt6/bin;$prefix/ffmpeg/bin;/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib"

mkdir -p "$build"
if [ ! -f "$FONTCONFIG_FILE" ]; then
  # Wine reads every font file of the folders fontconfig names, whatever fontconfig itself
  # rejects, so the fonts are linked into a folder of their own without the emoji font.
  rm -rf "$build/wine-fonts"
  mkdir -p "$build/wine-fonts"
  find /usr/share/fonts /usr/local/share/fonts -type f \( -name '*.ttf' -o -name '*.ttc' -o -name '*.otf' \) \
    ! -name 'NotoColorEmoji*' -exec ln -sf {} "$build/wine-fonts/" \; 2>/dev/null || true
  cat > "$FONTCONFIG_FILE" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$build/wine-fonts</dir>
  <cachedir>$build/wine-fontcache</cachedir>
</fontconfig>
CONF
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== a new Wine prefix in $WINEPREFIX =="
  wineboot -i > /dev/null 2>&1 || true
  wineserver -w
  for user in "$WINEPREFIX"/drive_c/users/*; do
    for d in Desktop Documents Downloads Music Pictures Videos Templates; do
      if [ -L "$user/$d" ]; then
        rm -f "$user/$d"
        mkdir -p "$user/$d"
      fi
    done
  done
fi

# The fonts a Windows desktop has, under the names programs ask for, stood in for by the Linux
# fonts (this Wine ships none of its own): without them Latin text falls back to a serif face and
# the toolbar's symbols (📁 🔄 🗑 ⏸, drawn from Segoe UI Emoji on Windows) are empty boxes.
# Symbola stands in for the colour emoji font, which Qt's GDI engine cannot read under Wine.
fonts_reg="$WINEPREFIX/torvix-fonts.reg"
if [ ! -f "$fonts_reg" ]; then
  cat > "$fonts_reg.part" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Tahoma"="DejaVu Sans"
"Segoe UI"="DejaVu Sans"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Microsoft YaHei UI"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
"Segoe UI Emoji"="Symbola"
"Segoe UI Symbol"="Symbola"
REG
  if wine regedit /S "$fonts_reg.part" > /dev/null 2>&1; then
    wineserver -w
    mv "$fonts_reg.part" "$fonts_reg"
  fi
fi
