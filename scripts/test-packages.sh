#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the packages (scripts/package.sh) and installs each the way the
# README tells a user to:
#
# - the .deb with apt-get on this machine (as root, or through sudo): lintian
#   finds no error and no warning in it, zembrill-cli then runs from the
#   PATH, the window starts (offscreen) with the libraries the package pulled
#   in, and the
#   installed menu entry and metadata validate. It is removed again at the
#   end, whatever happened.
# - the Windows installer under Wine, silently, in a Wine prefix and a home
#   folder of its own inside the build folder: the programs, the Start-menu
#   shortcut and the Apps & features entry appear, the installed
#   zembrill-cli.exe runs, and the silent uninstaller takes them all away.
# - the zip holds the two programs, the licence and the notices in one
#   folder.
# - the same sources give the same packages: they are made twice, from
#   nothing but the build folders, and compared byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package.sh
packages=build/packages
version=$(cat build/release/packaging/version.txt)
first_packages=$(mktemp -d)
cp "$packages"/* "$first_packages/"
bash scripts/package.sh >/dev/null

failures=0
check() { # check DESCRIPTION COMMAND...: runs the command; its output only on a failure
  local output
  if output=$("${@:2}" 2>&1); then
    echo "ok: $1"
  else
    [ -z "$output" ] || echo "$output" >&2
    echo "FAILED: $1" >&2
    failures=$((failures + 1))
  fi
}

# --- Made twice -------------------------------------------------------------
for made in "$first_packages"/*; do
  check "the same sources give the same $(basename "$made") twice" cmp "$made" "$packages/$(basename "$made")"
done
rm -rf "$first_packages"

# --- The .deb ---------------------------------------------------------------
deb="$packages/zembrill_${version}_amd64.deb"
# What it reports is shown; an error or a warning fails the check.
lintian_status=0
lintian_report=$(lintian --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_report" || true
check "lintian finds no error and no warning in $deb" test "$lintian_status" -eq 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq)
apt_log=$(mktemp "${TMPDIR:-/tmp}/zembrill-test-packages.XXXXXX.log")
if ! "${apt[@]}" install -y --no-install-recommends "./$deb" >"$apt_log" 2>&1; then
  cat "$apt_log" >&2
  echo "test-packages.sh: apt-get could not install $deb" >&2
  exit 1
fi
trap '"${apt[@]}" remove -y zembrill >"$apt_log" 2>&1 || cat "$apt_log" >&2; rm -f "$apt_log"' EXIT

check "zembrill-cli is found on the PATH in /usr/bin" test "$(command -v zembrill-cli)" = /usr/bin/zembrill-cli
check "zembrill-cli --version names $version" test "$(zembrill-cli --version)" = "zembrill-cli $version"
check "zembrill --version names $version without a display" \
  bash -c 'test "$(env -u DISPLAY -u WAYLAND_DISPLAY zembrill --version)" = "zembrill $1"' - "$version"
completion=/usr/share/bash-completion/completions/zembrill-cli
check "the bash completion is installed and completes zembrill-cli" \
  bash -c 'source "$1" && complete -p zembrill-cli | grep -q _zembrill_cli' - "$completion"
check "the menu entry validates" desktop-file-validate /usr/share/applications/zembrill.desktop
check "the AppStream metadata validates" \
  appstreamcli validate --no-net /usr/share/metainfo/com.quorvath.zembrill.metainfo.xml
for size in 16 24 32 48 64 128 256; do
  check "the ${size}-pixel icon is installed" test -s "/usr/share/icons/hicolor/${size}x${size}/apps/zembrill.png"
done
check "the scalable icon is installed" test -s /usr/share/icons/hicolor/scalable/apps/zembrill.svg
check "the programs are stripped" bash -c '! file -L /usr/bin/zembrill /usr/bin/zembrill-cli | grep -q "not stripped"'
# The window runs until it is closed: still running after a few seconds
# (timeout's 124) means it found its libraries and its platform plugin. It
# gets a home of its own, where it may save its settings.
window_home=$(mktemp -d)
window_runs() {
  local status=0
  HOME="$window_home" XDG_CONFIG_HOME="$window_home/.config" QT_QPA_PLATFORM=offscreen \
    timeout 5 zembrill >/dev/null 2>&1 || status=$?
  [ "$status" -eq 124 ]
}
check "the installed window starts" window_runs
rm -rf "$window_home"

# --- The Windows installer under Wine -------------------------------------
wine_root="$PWD/build/package-check"
export WINEPREFIX="$wine_root/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$wine_root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
export LC_ALL=C.UTF-8
rm -rf "$wine_root"
mkdir -p "$WINEPREFIX" "$HOME"
wine wineboot --init </dev/null >/dev/null 2>&1

folder="$WINEPREFIX/drive_c/Program Files/Zembrill"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zembrill.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zembrill'
listed() { wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | grep -q "REG_SZ *$version"; }
unlisted() { ! wine reg query "$uninstall_key" >/dev/null 2>&1; }
cli_version() { wine 'C:\Program Files\Zembrill\zembrill-cli.exe' --version | tr -d '\r'; }

check "the installer runs silently" wine "$packages/zembrill-$version-setup.exe" /S
for program in zembrill.exe zembrill-cli.exe LICENSE.txt NOTICE-nlohmann-json.txt NOTICE-mingw-w64.txt uninstall.exe; do
  check "$program is in Program Files\\Zembrill" test -s "$folder/$program"
done
# The window is a GUI program, the command line a console one: neither was
# packed in the other's place.
check "zembrill.exe is the window (a GUI program)" bash -c 'file "$1" | grep -q "(GUI)"' - "$folder/zembrill.exe"
check "zembrill-cli.exe is a console program" bash -c 'file "$1" | grep -q "(console)"' - "$folder/zembrill-cli.exe"
check "the Start-menu shortcut is made" test -s "$shortcut"
check "Apps & features lists version $version" listed
check "the installed zembrill-cli.exe --version names $version" test "$(cli_version)" = "zembrill-cli $version"

# The uninstaller copies itself to the temporary folder and returns at once;
# the copy does the work: wait for every Wine process to end.
check "the uninstaller runs silently" wine 'C:\Program Files\Zembrill\uninstall.exe' /S
timeout 120 wineserver -w
check "the install folder is gone" test ! -e "$folder"
check "the Start-menu shortcut is gone" test ! -e "$shortcut"
check "Apps & features no longer lists it" unlisted
wineserver -k 2>/dev/null || true

# --- The zip ----------------------------------------------------------------
zip_lists_programs() {
  test "$(cmake -E tar tf "$packages/zembrill-$version-windows-x64.zip" | tr '\n' ' ')" \
    = "Zembrill/LICENSE.txt Zembrill/NOTICE-mingw-w64.txt Zembrill/NOTICE-nlohmann-json.txt Zembrill/zembrill-cli.exe Zembrill/zembrill.exe "
}
check "the zip holds, in this order, Zembrill/LICENSE.txt, the two notices and the two programs" zip_lists_programs

if [ "$failures" -ne 0 ]; then
  echo "test-packages.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "test-packages.sh: every check passed"
