#!/usr/bin/env bash
# Configures and builds reportpad; every script that builds does it through this one.
#   scripts/build.sh [-DOPTION=value...] [target...]
# The build goes to build/ (or $REPORTPAD_BUILD_DIR), as $REPORTPAD_BUILD_TYPE (RelWithDebInfo
# unless a -DCMAKE_BUILD_TYPE= among the options says otherwise). The options go to CMake; with
# targets named, only those and what they need are built, else everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPAD_BUILD_DIR:-$root/build}
type=${REPORTPAD_BUILD_TYPE:-RelWithDebInfo}
options=()
targets=()
for arg in "$@"; do
  if [[ $arg == -D* ]]; then
    options+=("$arg")
  else
    targets+=("$arg")
  fi
done
# A new build folder is made for Ninja where it is installed: unlike make, it starts compiling a
# target's sources before the libraries it links with are done, so both cores stay busy across
# the chain of libraries. A folder already made keeps its generator; CMAKE_GENERATOR wins.
generator=()
if [[ ! -f $build/CMakeCache.txt && -z ${CMAKE_GENERATOR:-} ]] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
echo "build: configuring in $build"
# The options come last: a build type among them wins over the default.
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE="$type" "${options[@]}" >/dev/null
echo "build: compiling ${targets[*]:-everything}"
if ((${#targets[@]} > 0)); then
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$build" -j"$(nproc)"
fi
