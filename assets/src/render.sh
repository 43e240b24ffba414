#!/usr/bin/env bash
# Renders the program's pictures (assets/images/) from the SVG sources in this
# folder: every *.svg becomes a PNG of the same name; loader.svg is a frame
# template (ROT = angle) assembled into the animated loader.gif.
# Needs rsvg-convert (librsvg2-bin), ImageMagick and the Roboto font.
set -euo pipefail
cd "$(dirname "$0")"
OUT=../images
mkdir -p "$OUT"
for svg in *.svg; do
  name="${svg%.svg}"
  [ "$name" = loader ] && continue
  rsvg-convert "$svg" -o "$OUT/$name.png"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
frames=()
for i in $(seq 0 23); do
  angle=$((i * 15))
  sed "s/ROT/$angle/" loader.svg > "$tmp/f$i.svg"
  rsvg-convert "$tmp/f$i.svg" -o "$tmp/f$(printf %02d "$i").png"
  frames+=("$tmp/f$(printf %02d "$i").png")
done
# 24 frames at 5/100 s: one turn in 1.2 s, looping for ever.
/usr/bin/env convert -delay 5 -loop 0 -dispose Background "${frames[@]}" \
  -channel A -threshold 50% +channel "$OUT/loader.gif"
