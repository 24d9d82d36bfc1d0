#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Remakes the program's icons from data/icons/zembrill.svg: PNGs at the
# usual sizes in data/icons/hicolor (laid out as they are installed) and
# data/icons/zembrill.ico for the Windows programs (16 to 64 pixels as
# bitmaps, 256 as PNG, as Windows expects). The results are committed, so
# builds need neither tool; run this after changing the SVG. Installs
# rsvg-convert (librsvg2-bin) and icotool (icoutils) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh icons

svg=data/icons/zembrill.svg
png_sizes=(16 24 32 48 64 128 256)
ico_sizes=(16 24 32 48 64)

for size in "${png_sizes[@]}"; do
  folder="data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$folder"
  rsvg-convert --width "$size" --height "$size" "$svg" --output "$folder/zembrill.png"
done

layers=()
for size in "${ico_sizes[@]}"; do
  layers+=("data/icons/hicolor/${size}x${size}/apps/zembrill.png")
done
icotool --create --output data/icons/zembrill.ico "${layers[@]}" \
  --raw=data/icons/hicolor/256x256/apps/zembrill.png
echo "Icons written from $svg"
