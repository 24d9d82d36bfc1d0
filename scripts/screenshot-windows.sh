#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes docs/screenshot-windows.png: the Windows program (cross-built with
# mingw-w64) under Wine and Xvfb, listing two small folders with their
# markers, one selected row, and that row being mirrored: a large file part
# way, the bars and totals moving, "Arrêter" working; then
# docs/screenshot-windows-end.png once the run is over, its summary in the
# action line. Installs the cross compiler, Wine, Xvfb, ImageMagick and
# xdotool when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test screenshot
cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross --target zembrill

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
source scripts/screenshot-trees.sh

# A Wine prefix of its own; Wine shows the temporary folder as drive Z:.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$work/home" LC_ALL=C.UTF-8
mkdir -p "$HOME"
# The saved pair, in JSON: a Windows path's backslashes are doubled.
json_path() { printf 'Z:%s' "$1" | sed 's|/|\\\\|g'; }
export SETTINGS="$WINEPREFIX/drive_c/users/$(id -un)/AppData/LocalLow/Quorvath/Zembrill"
export PAIR="{\"left_path\": \"$(json_path "$left")\", \"right_path\": \"$(json_path "$right")\"}"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  wine wineboot --init >/dev/null 2>&1
  mkdir -p "$SETTINGS"
  printf "%s" "$PAIR" > "$SETTINGS/directories.json"
  wine build/windows-cross/src/app/zembrill.exe >/dev/null 2>&1 &
  sleep 6
  xdotool mousemove 60 "${ZEMBRILL_ROW_Y:-115}" click 1   # select "Factures/" to show its paths and count
  sleep 2
  xdotool mousemove 640 "${ZEMBRILL_BUTTON_Y:-770}" click 1  # "Synchroniser"
  sleep "${ZEMBRILL_MIRROR_WAIT:-3}"                         # part way through the large file
  import -window root docs/screenshot-windows.png
  sleep "${ZEMBRILL_END_WAIT:-40}"                           # the run over, the lists marked again
  import -window root docs/screenshot-windows-end.png
'
echo "docs/screenshot-windows.png and docs/screenshot-windows-end.png written"
