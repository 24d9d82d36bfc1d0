#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the window need.
# Runs apt-get as root (directly, or through sudo when not root); does
# nothing when every package is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev googletest nlohmann-json3-dev
  qt6-base-dev libgl-dev fonts-dejavu-core
  g++-mingw-w64-x86-64-posix wine wine64
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(rsync rclone hyperfine python3-matplotlib time)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
