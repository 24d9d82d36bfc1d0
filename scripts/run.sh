#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the optimised window and command line, says once where the command
# line program is, and starts the window. Installs only what that needs: the
# test command adds the rest. Without a graphical session it says so before
# building, builds all the same, and stops there: zembrill-cli needs none.
set -euo pipefail
cd "$(dirname "$0")/.."
# Qt aborts without a display, unless a platform is named for it
# (QT_QPA_PLATFORM=offscreen, say).
session=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  session=no
  echo "run.sh: no graphical session here (DISPLAY and WAYLAND_DISPLAY are unset), so the window" \
    "cannot open; building anyway: zembrill-cli works without one"
fi
bash scripts/install-deps.sh run
cmake --preset release >/dev/null
# As many jobs as the machine has processors (the preset's 2 suit a small one).
cmake --build --preset release -j "$(nproc)" --target zembrill zembrill-cli
bin=$(pwd)/build/release/src/app
# Once, before the window takes over the terminal.
echo "The command line program is $bin/zembrill-cli" \
  "(to call it by name: export PATH=\"$bin:\$PATH\"; to install it, see the README)"
if [ "$session" = no ]; then
  echo "run.sh: built; the window ($bin/zembrill) starts from a graphical session"
  exit 0
fi
exec "$bin/zembrill"
