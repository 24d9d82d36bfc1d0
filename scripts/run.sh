#!/usr/bin/env bash
# Builds the optimised program and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zembrill
exec ./build/release/src/app/zembrill
