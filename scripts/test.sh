#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test; the window's tests run on Qt's offscreen platform. Then cross-builds
# the core, settings and engine as Windows programs and runs their tests
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev

bash scripts/test-windows.sh
