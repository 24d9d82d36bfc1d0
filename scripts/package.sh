#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the three packages in build/packages/:
#
#   zembrill_VERSION_amd64.deb        the window and zembrill-cli under /usr,
#                                     with the menu entry, the icons and the
#                                     AppStream metadata (CPack, release preset)
#   zembrill-VERSION-setup.exe        the Windows installer (NSIS,
#                                     packaging/zembrill.nsi)
#   zembrill-VERSION-windows-x64.zip  the same two Windows programs, the
#                                     licence and the notices of what they
#                                     hold in a folder, to carry on the
#                                     drive itself
#
# It builds what they hold first, when that is not up to date: the release
# preset (optimised, without the sanitizers of the dev preset) and the two
# programs of the windows-cross preset, the very programs its tests ran
# under Wine. Programs are stripped as they are packed.
#
# The same sources give the same packages, byte for byte: every time written
# into them is SOURCE_DATE_EPOCH, the date of packaging/changelog's first
# entry unless it is set already, and the zip lists its files in order
# with no other time (CPack sorts the .deb's itself). scripts/test-packages.sh makes them twice
# and compares.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test package

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH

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

# The Windows programs are linked -static: they hold nlohmann/json (compiled
# in, as on Linux) and mingw-w64's start-up code and winpthreads (the
# threads under std::thread). Their notices go beside the programs, in the
# words of Debian's packages that they were built from.
notice() { # notice NAME COPYRIGHT_FILE INTRODUCTION
  if [ ! -s "$2" ]; then
    echo "package.sh: $2 is missing (bash scripts/install-deps.sh test installs it)" >&2
    exit 1
  fi
  { printf '%s\n\n' "$3"; cat "$2"; } | sed 's/$/\r/' >"$stage/NOTICE-$1.txt"
}
notice nlohmann-json /usr/share/doc/nlohmann-json3-dev/copyright \
  "zembrill.exe and zembrill-cli.exe hold nlohmann/json (JSON for Modern C++), under the MIT licence:"
notice mingw-w64 /usr/share/doc/mingw-w64-x86-64-dev/copyright \
  "zembrill.exe and zembrill-cli.exe hold parts of mingw-w64 linked in: its C run-time start-up code and
winpthreads, the threads library. Their copyright and licences (winpthreads: the files under
mingw-w64-libraries/winpthreads) follow, as Debian's mingw-w64-x86-64-dev package gives them:"
# The C++ run-time (libstdc++, libgcc) is linked in as well, under the GCC
# Runtime Library Exception, which asks for no notice.

makensis -V2 -DVERSION="$version" -DPROGRAMS="$stage/windows/bin" -DICON="$PWD/data/icons/zembrill.ico" \
  -DLICENSE="$stage/LICENSE.txt" -DNOTICES="$stage" -DOUTFILE="$PWD/$out/zembrill-$version-setup.exe" \
  packaging/zembrill.nsi

mkdir -p "$stage/zip/Zembrill"
cp "$stage/windows/bin/zembrill.exe" "$stage/windows/bin/zembrill-cli.exe" "$stage/LICENSE.txt" \
  "$stage"/NOTICE-*.txt "$stage/zip/Zembrill/"
zip="$PWD/$out/zembrill-$version-windows-x64.zip"
# Files named one by one in sorted order, each stamped with the release's
# time and nothing else: zip -X leaves out the extra fields that would hold
# each file's access and change times, and -D the folder's own entry. A zip
# holds local times: the release's is written as the time in UTC.
zipped=()
while IFS= read -r file; do zipped+=("$file"); done < <(cd "$stage/zip" && find Zembrill -type f | LC_ALL=C sort)
(cd "$stage/zip" && touch -d "@$SOURCE_DATE_EPOCH" "${zipped[@]}" && TZ=UTC zip -q -X -D "$zip" "${zipped[@]}")

ls -l "$out"
