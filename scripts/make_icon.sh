#!/usr/bin/env bash
# Draws the application icon (an indigo tile with a play mark squeezed by two arrows) and
# writes contents/icon.ico with the sizes Windows asks for. Needs ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
  \( -size 256x256 gradient:'#8b5cf6-#4f46e5' \) -compose over -composite \
  \( -size 256x256 xc:black -fill white -draw "roundrectangle 8,8 247,247 56,56" \) \
  -alpha off -compose copy_opacity -composite \
  -fill white -draw "polygon 106,88 106,168 166,128" \
  -stroke white -strokewidth 12 -fill none \
  -draw "line 30,128 64,128" -draw "line 226,128 192,128" \
  -strokewidth 0 -fill white \
  -draw "polygon 60,106 88,128 60,150" -draw "polygon 196,106 168,128 196,150" \
  "$tmp/icon-256.png"
convert "$tmp/icon-256.png" -define icon:auto-resize=256,64,48,32,16 "$root/contents/icon.ico"
cp "$tmp/icon-256.png" "$root/build/icon-preview.png" 2>/dev/null || true
echo "wrote $root/contents/icon.ico"
