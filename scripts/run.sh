#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the optimised window and command line, says once where the command
# line program is, and starts the window. Installs only what that needs: the
# test command adds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release --target zembrill zembrill-cli
bin=$(pwd)/build/release/src/app
# Once, before the window takes over the terminal.
echo "The command line program is $bin/zembrill-cli" \
  "(to call it by name: export PATH=\"$bin:\$PATH\"; to install it, see the README)"
exec "$bin/zembrill"
