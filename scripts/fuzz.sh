#!/usr/bin/env bash
# Fuzzes the two text readers (alias configuration, window description) with libFuzzer.
#   scripts/fuzz.sh [seconds per target, default 60]
# Builds the fuzz targets with clang into build-fuzz/ (or $REPORTPAD_FUZZ_BUILD_DIR), runs each
# on a scratch copy of its committed corpus (fuzz/corpus/<target>) plus its regression inputs
# (fuzz/regressions/<target>), and exits non-zero on any finding, printing the file that
# reproduces it. Installs what is missing (scripts/deps.sh: clang and libclang-rt-dev among it);
# CC and CXX may name another clang.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${REPORTPAD_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=(alias_config description)

if [[ ! $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "fuzz: usage: $0 [seconds per target]" >&2
  exit 2
fi

"$root/scripts/deps.sh"

cc=${CC:-}
cxx=${CXX:-}
if [[ -z $cxx ]]; then
  for v in clang++ clang++-14; do
    if command -v "$v" >/dev/null 2>&1; then cxx=$v; break; fi
  done
  for v in clang clang-14; do
    if command -v "$v" >/dev/null 2>&1; then cc=$v; break; fi
  done
fi
if [[ -z $cxx ]]; then
  echo "fuzz: clang++ not found; install the Debian packages clang and libclang-rt-dev" >&2
  exit 2
fi

echo "fuzz: building with $cxx in $build"
CC=$cc CXX=$cxx REPORTPAD_BUILD_DIR=$build "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DREPORTPAD_FUZZ=ON -DREPORTPAD_BENCHMARKS=OFF -DREPORTPAD_PRECOMPILED_HEADERS=OFF -DREPORTPAD_DEBUG_INFO=lines "${targets[@]/%/_fuzzer}"

work=$(mktemp -d "${TMPDIR:-/tmp}/reportpad-fuzz.XXXXXX")
status=0
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  artifacts="$work/$target/findings"
  mkdir -p "$corpus" "$artifacts"
  cp -r "$root/fuzz/corpus/$target/." "$corpus/"
  cp -r "$root/fuzz/regressions/$target/." "$corpus/" 2>/dev/null || true
  log="$work/$target/fuzz.log"
  echo "fuzz: $target for ${seconds}s (log: $log)"
  # Leaks, hangs (-timeout), huge allocations and out-of-memory are findings too.
  rc=0
  "$build/fuzz/${target}_fuzzer" "$corpus" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1 || rc=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$log" | sed "s/^/fuzz: $target: /" || true
  shopt -s nullglob
  found=("$artifacts"/*)
  shopt -u nullglob
  if ((${#found[@]} > 0)); then
    status=1
    for f in "${found[@]}"; do
      echo "fuzz: $target: FINDING, reproduce with: $build/fuzz/${target}_fuzzer $f" >&2
    done
    grep -E 'ERROR|SUMMARY|fuzz check failed|terminate' "$log" | head -20 >&2 || true
  elif ((rc != 0)); then
    status=1
    echo "fuzz: $target: the fuzzer failed without leaving an input; see $log" >&2
    tail -20 "$log" >&2
  fi
done

if ((status == 0)); then
  echo "fuzz: no findings; scratch corpora and logs in $work"
else
  echo "fuzz: FINDINGS; to keep one as a regression input, copy it to fuzz/regressions/<target>/" >&2
fi
exit $status
