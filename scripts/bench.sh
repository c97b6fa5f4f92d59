#!/usr/bin/env bash
# Builds and runs the benchmarks (C/C++ beside QD, MPFR, __float128 and
# double; Python beside gmpy2, mpmath and float; the NumPy dtypes beside xprec,
# numpy-quaddtype and float64) and the accuracy report, and writes
# docs/benchmarks.md with its charts docs/benchmarks.png and
# docs/benchmarks_numpy.png.
#
#   scripts/bench.sh           the full report (about 10 minutes; run it on a
#                              quiet machine)
#   scripts/bench.sh --quick   every benchmark once, briefly, to catch
#                              breakage; writes the report to build/ instead
#
# REPETITIONS (default 9) sets the repetitions of each C++ benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
QUICK=0
[ "${1:-}" = "--quick" ] && QUICK=1
./scripts/setup.sh
export PATH=$ROOT/.venv/bin:$PATH
BUILD=${BUILD:-build/bench}
REPETITIONS=${REPETITIONS:-9}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDRA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target tandra_bench tandra_accuracy bench_text_exact tandra_bench_array
python -m pip install -q --no-build-isolation . >/dev/null

OUT=$BUILD/bench-results
mkdir -p "$OUT"
if ((QUICK)); then
    CPP_ARGS=(--benchmark_min_time=0.001)
    PY_ARGS=(--quick)
    NUMPY_ARGS=(--quick)
    ACC_COUNT=50
    ACC_MORE_COUNT=50
    REPORT=$OUT/benchmarks.md
    PNG=$OUT/benchmarks.png
    ARRAY_PNG=$OUT/benchmarks-array.png
    REPETITIONS=1
else
    CPP_ARGS=(--benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true
              --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2)
    PY_ARGS=()
    NUMPY_ARGS=()
    ACC_COUNT=4000
    ACC_MORE_COUNT=100000
    REPORT=docs/benchmarks.md
    PNG=docs/benchmarks.png
    ARRAY_PNG=docs/benchmarks-array.png
    echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
fi

echo "== C/C++ benchmarks"
"$BUILD/bench/tandra_bench" "${CPP_ARGS[@]}" --benchmark_out="$OUT/cpp.json" --benchmark_out_format=json \
    >"$OUT/cpp.txt"
echo "== array layer"
LOAD="$(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/bench/tandra_bench_array" "${CPP_ARGS[@]}" --benchmark_out="$OUT/array.json" \
    --benchmark_out_format=json >"$OUT/array.txt"
echo "== accuracy"
"$BUILD/bench/tandra_accuracy" "$ACC_COUNT" >"$OUT/accuracy.json"
# QD's dd_real prints an error line for each argument it refuses (stderr)
"$BUILD/bench/tandra_accuracy" "$ACC_MORE_COUNT" --more >"$OUT/accuracy_more.json" 2>/dev/null
echo "== Python benchmarks"
python bench/python/bench_python.py "${PY_ARGS[@]}" >"$OUT/python.json"
echo "== NumPy dtype benchmarks"
NUMPY_PNG=$(dirname "$PNG")/benchmarks_numpy.png
python bench/python/bench_numpy.py "${NUMPY_ARGS[@]}" --json "$OUT/numpy.json" --chart "$NUMPY_PNG" >"$OUT/numpy.txt"

mkdir -p "$(dirname "$REPORT")"
python bench/report.py --cpp "$OUT/cpp.json" --accuracy "$OUT/accuracy.json" --python "$OUT/python.json" \
    --accuracy-more "$OUT/accuracy_more.json" \
    --out "$REPORT" --png "$PNG" --repetitions "$REPETITIONS" --numpy "$OUT/numpy.json" --numpy-png "$NUMPY_PNG"
echo "== exact decimal text"
"$BUILD/bench/bench_text_exact" "${CPP_ARGS[@]}" --benchmark_out="$OUT/text_exact.json" \
    --benchmark_out_format=json >"$OUT/text_exact.txt"
"$BUILD/bench/bench_text_exact" --shortest-stats 1000000 >"$OUT/shortest_stats.txt"
python bench/report_text_exact.py "$OUT/text_exact.json" "$OUT/shortest_stats.txt" >>"$REPORT"
python bench/report_array.py --json "$OUT/array.json" --page "$REPORT" --png "$ARRAY_PNG" --load "$LOAD"
# the sections measured by their own runs (linear algebra, the special
# functions, complex arrays ...), kept as they are
{ echo; cat bench/measured.md; } >>"$REPORT"
echo "wrote $REPORT, $PNG and $ARRAY_PNG"
