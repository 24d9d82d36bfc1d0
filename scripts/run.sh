#!/usr/bin/env bash
# Builds the optimised program and starts the window. Installs only what that
# needs: the test command adds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release --target zembrill
exec ./build/release/src/app/zembrill
