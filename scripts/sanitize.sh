#!/usr/bin/env bash
# Builds the whole suite a second time with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $REPORTPAD_ASAN_BUILD_DIR) and runs it, leak checking on. Any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPAD_ASAN_BUILD_DIR:-$root/build-asan}
echo "sanitize: configuring $build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DREPORTPAD_SANITIZE=ON -DREPORTPAD_BENCHMARKS=OFF >/dev/null
echo "sanitize: compiling"
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside the system's font and desktop libraries are theirs, not ours; see the file.
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
echo "sanitize: running the suite"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600
