#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
#
# In CI (CI=true), or locally with REPORTPAD_FULL_CHECKS=1, two more stages follow the suite:
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer with leak
# checking (scripts/sanitize.sh), and each fuzz target for 60 seconds (scripts/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# CI's build is never stepped through in a debugger: file and line tables are enough for a
# crash's stack trace, and the build is minutes shorter (see CMakeLists.txt).
options=()
if [[ ${CI:-} == true ]]; then
  options+=(-DREPORTPAD_DEBUG_INFO=lines)
fi
"$root/scripts/build.sh" "${options[@]}"
build=${REPORTPAD_BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
echo "test: running the suite"
# Twice as many test programs as cores: most of their time goes to waiting on the servers, child
# programs and timers they start, not to the cores.
ctest --test-dir "$build" --output-on-failure -j"$(($(nproc) * 2))"

if [[ ${CI:-} == true || ${REPORTPAD_FULL_CHECKS:-0} == 1 ]]; then
  echo "test: the suite under the sanitizers"
  "$root/scripts/sanitize.sh"
  echo "test: fuzzing each reader for 60 seconds"
  "$root/scripts/fuzz.sh" 60
fi
echo "test: all passed"
