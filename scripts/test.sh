#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer (one job per
# processor) and runs every test; the window's tests run on Qt's offscreen
# platform. Then cross-builds the core, settings and engine as Windows
# programs and runs their tests under Wine. Last, makes the packages from the release and windows-cross
# builds and installs each (scripts/test-packages.sh: the .deb on this
# machine, removed again afterwards; the Windows installer under Wine). The
# tests run with a home folder inside the build folder (the test presets
# name it), so nothing they or the toolkit save reaches yours. Before all
# that, it checks that every source file names its licence (add-spdx.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Every source file names its licence at the top; scripts/add-spdx.sh adds
# the line where it is missing.
bash scripts/add-spdx.sh --check
bash scripts/install-deps.sh test
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
rm -rf build/dev/home
mkdir -p build/dev/home
ctest --preset dev

bash scripts/test-windows.sh

bash scripts/test-packages.sh
