#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes docs/screenshot.png: the window under Xvfb, listing two small
# folders with their markers, one selected row, and that row being
# mirrored: a large file part way, the bars and totals moving, "Arrêter"
# working. Then docs/screenshot-end.png: the same window once the run is
# over, its summary in the action line. Installs Xvfb, ImageMagick and
# xdotool when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run screenshot
cmake --preset release >/dev/null
cmake --build --preset release --target zembrill

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/screenshot-trees.sh
mkdir -p "$work/home/.config/Quorvath/Zembrill"
printf '{"left_path": "%s", "right_path": "%s"}' "$left" "$right" > "$work/home/.config/Quorvath/Zembrill/directories.json"

HOME="$work/home" xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  ./build/release/src/app/zembrill >/dev/null 2>&1 &
  app=$!
  sleep 3
  xdotool mousemove 60 101 click 1   # select "Factures/" to show its paths and count
  sleep 1
  xdotool mousemove 640 770 click 1  # "Synchroniser"
  sleep 1.2                          # part way through the large file
  import -window root docs/screenshot.png
  sleep "${ZEMBRILL_END_WAIT:-30}"    # the run over, the lists marked again
  import -window root docs/screenshot-end.png
  kill $app
'
echo "docs/screenshot.png and docs/screenshot-end.png written"
