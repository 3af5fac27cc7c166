#!/bin/sh
# Renders orvane-logo.png (391 x 99, RGBA): an orbit mark (open ring with round ends, a core, and an
# accent satellite in the ring's gap) beside the word ORVANE in Manrope SemiBold. Drawn at 4x and
# reduced for clean edges. Colours: the maker's textPrimary and accent, for the dark faceplate.
# Needs ImageMagick 6 and fonts-manrope. Run from anywhere; writes next to this script.
set -e
cd "$(dirname "$0")"
FG='#E8E8E5'
AC='#3D7CE0'
FONT=/usr/share/fonts/truetype/manrope/Manrope-SemiBold.ttf
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# 4x canvas. Ring: centre (198, 198), radius 150, stroke 32; the sector from 285 to 345 degrees
# (clockwise from three o'clock) is cut away and each end gets a round cap of radius 16.
/usr/bin/convert -size 1564x396 xc:none -fill none -stroke "$FG" -strokewidth 32 \
    -draw "circle 198,198 348,198" "$TMP/ring.png"
/usr/bin/convert -size 1564x396 xc:none -fill white \
    -draw "polygon 198.0,198.0 260.1,-33.8 318.0,-9.8 367.7,28.3 405.8,78.0 429.8,135.9" "$TMP/gap.png"
/usr/bin/convert "$TMP/ring.png" "$TMP/gap.png" -compose DstOut -composite \
    -stroke none -fill "$FG" \
    -draw "circle 342.9,159.2 358.9,159.2" -draw "circle 236.8,53.1 252.8,53.1" \
    -fill "$AC" -draw "circle 304.1,91.9 336.1,91.9" \
    -fill "$FG" -draw "circle 198,198 226,198" \
    -font "$FONT" -pointsize 216 -kerning 32 -fill "$FG" -gravity West \
    -annotate +456+4 'ORVANE' \
    "$TMP/big.png"
/usr/bin/convert "$TMP/big.png" -filter Lanczos -resize 391x99! -depth 8 \
    -define png:color-type=6 -strip orvane-logo.png
