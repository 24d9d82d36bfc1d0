#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the three packages in build/packages/:
#
#   zembrill_VERSION_amd64.deb        the window and zembrill-cli under /usr,
#                                     with the menu entry, the icons and the
#                                     AppStream metadata (CPack, release preset)
#   zembrill-VERSION-setup.exe        the Windows installer (NSIS,
#                                     packaging/zembrill.nsi)
#   zembrill-VERSION-windows-x64.zip  the same two Windows programs and the
#                                     licence in a folder, to carry on the
#                                     drive itself
#
# It builds what they hold first, when that is not up to date: the release
# preset (optimised, without the sanitizers of the dev preset) and the two
# programs of the windows-cross preset, the very programs its tests ran
# under Wine. Programs are stripped as they are packed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test package

out=build/packages
rm -rf "$out"
mkdir -p "$out"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# CPack builds everything before it installs, so the whole release tree is
# built here rather than in the middle of its output.
cmake --preset release >/dev/null
cmake --build --preset release
version=$(cat build/release/packaging/version.txt)
rm -rf build/release/cpack
cpack --config build/release/CPackConfig.cmake -B build/release/cpack >/dev/null
mv "build/release/cpack/zembrill_${version}_amd64.deb" "$out/"

cmake --preset windows-cross >/dev/null
if ! cmake --build --preset windows-cross --target zembrill zembrill-cli; then
  echo "package.sh: the windows-cross build must make zembrill.exe and zembrill-cli.exe" >&2
  exit 1
fi
cmake --install build/windows-cross --prefix "$stage/windows" --strip >/dev/null
windows_version=$(cat build/windows-cross/packaging/version.txt)
if [ "$windows_version" != "$version" ]; then
  echo "package.sh: build/windows-cross is version $windows_version, build/release $version" >&2
  exit 1
fi

# The licence goes with the Windows programs as LICENSE.txt, with the line
# ends Notepad and the installer's licence page expect.
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
makensis -V2 -DVERSION="$version" -DPROGRAMS="$stage/windows/bin" -DICON="$PWD/data/icons/zembrill.ico" \
  -DLICENSE="$stage/LICENSE.txt" -DOUTFILE="$PWD/$out/zembrill-$version-setup.exe" packaging/zembrill.nsi

mkdir -p "$stage/zip/Zembrill"
cp "$stage/windows/bin/zembrill.exe" "$stage/windows/bin/zembrill-cli.exe" "$stage/LICENSE.txt" "$stage/zip/Zembrill/"
zip="$PWD/$out/zembrill-$version-windows-x64.zip"
(cd "$stage/zip" && cmake -E tar cf "$zip" --format=zip Zembrill)

ls -l "$out"
