#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build=${REPORTPAD_BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
echo "test: running the suite"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
