#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds the Windows programs and their tests (core, settings, engine,
# command line, window logic and the Win32 window) with mingw-w64 and runs
# the tests under Wine on a virtual X display, in a Wine prefix and a home
# folder of their own inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

# The window's tests draw on a display: a virtual one of the run's own, so
# nothing shows on the person's screen and CI needs none.
if [ -z "${ZEMBRILL_VIRTUAL_DISPLAY:-}" ]; then
  ZEMBRILL_VIRTUAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

build=build/windows-cross
cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross

# The same environment as the test preset's, for the server and the prefix.
# Wine's menu builder would write menu entries and file associations into
# the home folder: it is turned off, and the home is the build's own anyway.
export WINEPREFIX="$PWD/$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
home="$PWD/$build/home"
export HOME="$home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
# Wine names Unix files in the locale's character set: under the C locale
# (a fresh machine or CI with no LANG) accented and emoji names cannot be
# made at all.
export LC_ALL=C.UTF-8
rm -rf "$WINEPREFIX" "$home"
mkdir -p "$WINEPREFIX" "$home"
started=$(date +%s)
# One server for the whole run: without it each test program waits for the
# previous program's server to linger out (about 3 s each).
wineserver -p
fault="$PWD/$build/fault-fs"
finish() {
  if mountpoint -q "$fault/mnt" 2>/dev/null; then
    fusermount3 -u -q "$fault/mnt" 2>/dev/null || umount -l "$fault/mnt" 2>/dev/null || true
  fi
  wineserver -k || true
}
trap finish EXIT

# One failing disk for the whole run (tests/support/fault_fs_wine.hpp): its
# server is a Linux program, built alone here, and serves a backing folder
# at a mount point both inside the build folder. A test finds the three
# paths, and the call log's, in ZEMBRILL_FAULT_FS, which Wine hands on; with
# no FUSE here the variable is not set and those tests skip.
mount_fault_fs() {
  cmake -S tests/support/fault_fs -B "$build/fault-fs-server" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$build/fault-fs-server" >/dev/null &&
    [ -x "$build/fault-fs-server/zembrill-faultfs" ] && [ -e /dev/fuse ] || return 1
  mountpoint -q "$fault/mnt" 2>/dev/null && fusermount3 -u -q "$fault/mnt"
  rm -rf "$fault"
  mkdir -p "$fault/backing" "$fault/mnt"
  : >"$fault/control"
  mkfifo "$fault/ready"
  # The server says a byte once the kernel has spoken to it: the mount is there.
  ZEMBRILL_FAULTFS_READY_FD=3 "$build/fault-fs-server/zembrill-faultfs" "$fault/backing" "$fault/mnt" \
    "$fault/control" "$fault/calls.log" 3>"$fault/ready" 2>"$fault/server.log" </dev/null &
  [ "$(timeout 10 head -c 1 "$fault/ready")" = y ] && mountpoint -q "$fault/mnt"
}
if mount_fault_fs; then
  export ZEMBRILL_FAULT_FS="$fault/mnt;$fault/backing;$fault/control;$fault/calls.log"
  echo "Failing disk mounted at $fault/mnt"
elif [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && [ -e /dev/fuse ]; then
  # CI runs as root where /dev/fuse is: a failing disk that cannot be
  # mounted there is a broken test set-up, not a reason to skip.
  echo "test-windows.sh: the failing disk could not be mounted at $fault/mnt" >&2
  cat "$fault/server.log" >&2 2>/dev/null || true
  exit 1
else
  echo "No failing disk (no FUSE here): the tests that need it skip"
fi
# Wine's background services start here, with no hold on ctest's output
# pipes: started by the first test instead, they would keep ctest waiting.
wine wineboot --init </dev/null >/dev/null 2>&1
# Once in six runs here, the first test program after the prefix was made
# ended at once with no output (0.03 s) and passed when run again: a
# throwaway program goes first, in case that first start is what fails.
wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
echo "Wine prefix ready in $(($(date +%s) - started)) s"
# ctest's closing lines stay last: they are the run's summary.
ctest --preset windows-cross
