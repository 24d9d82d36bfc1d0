#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian 12 packages that the named sets need:
#
#   install-deps.sh [run|test|bench|screenshot|icons|package]...
#
#   run         building the program and starting its window (always included)
#   test        GoogleTest, the mingw-w64 cross compiler, Wine and Xvfb (the
#               Windows window's tests draw on a virtual display), and FUSE
#               with pkg-config (the failing disk the mirror is tested on)
#   bench       the tools the benchmarks time ours against, and the charts
#               (also spelt --bench)
#   screenshot  Xvfb and the tools that take the window's picture
#   icons       the tools that remake the PNG and Windows icons from the SVG
#   package     the tools that make the .deb and the Windows installer and
#               check them (the Windows programs need the test set too)
#
# Only missing packages are installed, without the packages they merely
# recommend; with everything there it does nothing. apt-get runs as root
# (directly, or through sudo when not root); its output goes to a log in the
# system's temporary folder, kept and named only when something fails.
set -euo pipefail

usage="usage: install-deps.sh [run|test|bench|screenshot|icons|package]..."
# The window's build also finds Qt's OpenGL headers: qt6-base-dev brings them.
# Qt's own French texts (the folder dialog's buttons) are in qt6-translations-l10n.
packages=(cmake ninja-build g++ nlohmann-json3-dev qt6-base-dev qt6-translations-l10n fonts-dejavu-core)
for set in "$@"; do
  case "$set" in
    run) ;;
    test) packages+=(libgtest-dev googletest g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth libfuse3-dev fuse3 pkg-config) ;;
    bench | --bench) packages+=(rsync rclone hyperfine python3-matplotlib time strace linux-perf) ;;
    screenshot) packages+=(xvfb xauth imagemagick xdotool) ;;
    icons) packages+=(librsvg2-bin icoutils) ;;
    # CPack finds the .deb's dependencies with dpkg-shlibdeps (dpkg-dev),
    # after telling programs from other files with file. zip writes the
    # Windows zip without the file times that would make each one differ.
    package) packages+=(dpkg-dev file nsis lintian desktop-file-utils appstream zip) ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# sudo clears the environment: the variable goes through env.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq)
log=$(mktemp "${TMPDIR:-/tmp}/zembrill-install-deps.XXXXXX.log")
echo "Installing ${missing[*]} and what they depend on"
if ! { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 15 "$log" >&2
  echo "install-deps.sh: apt-get failed; its whole output is in $log" >&2
  exit 1
fi
rm -f "$log"
