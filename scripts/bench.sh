#!/usr/bin/env bash
# Builds reportpad in Release into build-bench/ (or $REPORTPAD_BENCH_BUILD_DIR) with the
# benchmarks, runs them headless and prints the goals table (Markdown) at the end. Extra
# arguments go to the benchmark program (Google Benchmark flags, e.g.
# --benchmark_filter=preview). Installs nothing beyond scripts/deps.sh. On two cores the run takes
# about 1.5 minutes, most of it the previews of 100,000 rows; a first build adds about 2 minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPAD_BENCH_BUILD_DIR:-$root/build-bench}
"$root/scripts/deps.sh"

REPORTPAD_BUILD_DIR=$build "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DREPORTPAD_BENCHMARKS=ON \
  reportpad_bench

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-qt.qpa.*=false}
# The benchmark databases and the PDF go to a scratch folder removed afterwards; Qt wants a
# private runtime folder too.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/reportpad-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  export XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

results=$build/bench-results.json
pdf=$build/bench-sample-report.pdf
echo "bench: running (results also in $results)"
"$build/bench/reportpad_bench" --benchmark_out="$results" --benchmark_out_format=json \
  --benchmark_min_time=0.3 --reportpad_pdf_copy="$pdf" "$@"

if [[ -f $pdf ]] && command -v pdffonts >/dev/null 2>&1; then
  echo
  echo "bench: fonts of the sample report's PDF ($pdf):"
  pdffonts "$pdf"
fi
