#!/usr/bin/env bash
# Builds the whole suite a second time with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $REPORTPAD_ASAN_BUILD_DIR) and runs it, leak checking on. Any finding fails.
# Each test's time limit is the plain build's times REPORTPAD_TEST_TIME_FACTOR (default 4 here):
# an instrumented Debug build runs the suite several times slower. Its objects carry file and
# line tables only, all a report's stack trace prints, so they are
# smaller and link sooner (at -O0 the compile itself is hardly shorter).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPAD_ASAN_BUILD_DIR:-$root/build-asan}
factor=${REPORTPAD_TEST_TIME_FACTOR:-4}
"$root/scripts/deps.sh"
echo "sanitize: AddressSanitizer and UndefinedBehaviorSanitizer in $build"
REPORTPAD_BUILD_DIR=$build "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Debug -DREPORTPAD_SANITIZE=ON \
  -DREPORTPAD_BENCHMARKS=OFF -DREPORTPAD_DEBUG_INFO=lines -DREPORTPAD_TEST_TIME_FACTOR="$factor"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside the system's font and desktop libraries are theirs, not ours; see the file.
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
echo "sanitize: running the suite"
# As many at once as the plain suite, for the same reason (scripts/test.sh).
ctest --test-dir "$build" --output-on-failure -j"$(($(nproc) * 2))"
