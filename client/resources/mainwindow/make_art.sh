#!/usr/bin/env bash
# Regenerates the main window's and course lists' artwork (ImageMagick); run here.
set -euo pipefail
S=(-strip -define png:compression-level=9)
TEAL="rgb(29,169,162)"
# "去选课" logo: a teal cart-like tag.
convert -size 18x18 xc:none -fill "$TEAL" -draw "roundrectangle 1,3 16,14 3,3" \
  -fill white -draw "rectangle 4,7 13,9" "${S[@]}" logo_choose.png
# About: a grey circle with an "i".
convert -size 18x18 xc:none -fill "rgb(120,120,120)" -draw "circle 9,9 9,1" \
  -fill white -draw "rectangle 8,8 10,14" -draw "rectangle 8,4 10,6" "${S[@]}" about.png
# Minimise: a dark bar.
convert -size 18x18 xc:none -fill "rgb(80,80,80)" -draw "rectangle 3,12 15,14" "${S[@]}" min.png
# Refresh: a teal ring with a gap and an arrow head.
convert -size 18x18 xc:none -fill none -stroke "$TEAL" -strokewidth 2 -draw "arc 3,3 15,15 40,330" \
  -stroke none -fill "$TEAL" -draw "polygon 12,1 17,5 11,7" "${S[@]}" refresh_off.png
# Default course cover: light grey with a book shape.
convert -size 260x146 xc:"rgb(228,228,228)" -fill "rgb(200,200,200)" \
  -draw "roundrectangle 95,38 165,108 6,6" -fill "rgb(228,228,228)" -draw "rectangle 128,44 132,102" \
  "${S[@]}" default_course_img.png
# Expand / collapse chevrons in teal.
convert -size 12x12 xc:none -fill none -stroke "$TEAL" -strokewidth 2 -draw "polyline 2,4 6,8 10,4" \
  "${S[@]}" more_course.png
convert -size 12x12 xc:none -fill none -stroke "$TEAL" -strokewidth 2 -draw "polyline 2,8 6,4 10,8" \
  "${S[@]}" less_course.png
