#!/usr/bin/env bash
# Configures and builds reportpad into build/ (or $REPORTPAD_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPAD_BUILD_DIR:-$root/build}
type=${REPORTPAD_BUILD_TYPE:-RelWithDebInfo}
echo "build: configuring ($type) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
echo "build: compiling"
cmake --build "$build" -j"$(nproc)"
