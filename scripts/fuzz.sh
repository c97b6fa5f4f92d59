#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs each for a bounded time.  Fails when a
# target finds anything (crash, sanitizer report, broken invariant) or when a
# saved regression input fails again.
#
#   scripts/fuzz.sh                      # open-ended: 60 s per target, 10 targets: about 12 minutes
#   FUZZ_SECONDS=600 scripts/fuzz.sh     # long local run: 10 minutes per target
#   FUZZ_TARGETS="fuzz_arith" scripts/fuzz.sh
#   FUZZ_RUNS=20000 scripts/fuzz.sh      # deterministic (scripts/test.sh): a fixed
#                                        # number of inputs from a fixed seed
#
# Environment:
#   FUZZ_SECONDS   fuzzing time per target (default 60)
#   FUZZ_RUNS      when set: instead of fuzzing for a time, replay the seed
#                  corpus and then run exactly this many inputs per target from
#                  FUZZ_SEED, starting from the seeds alone (no corpus of earlier
#                  runs), so that a commit gets the same verdict every time
#   FUZZ_SEED      libFuzzer's -seed for FUZZ_RUNS (default 21)
#   FUZZ_TARGETS   targets to run (default: all nine; fuzz_calc where apps/ has the calculator)
#   FUZZ_BUILD     build directory (default build/fuzz)
#   FUZZ_JOBS      build parallelism (default 2)
#   TANDRA_FUZZ_SKIP_KNOWN=1  let the targets step around the faults listed
#                  in tests/fuzz/regressions (to look past them; not for CI)
#
# Inputs that fail are written to $FUZZ_BUILD/artifacts/; the corpus grown in
# a run stays in $FUZZ_BUILD/work/<target> and is reused by the next run.
# Replay one input:  $FUZZ_BUILD/fuzz_arith <file>
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_PER_TARGET=${FUZZ_SECONDS:-60}
RUNS=${FUZZ_RUNS:-}
SEED=${FUZZ_SEED:-21}
TARGETS=${FUZZ_TARGETS:-"fuzz_from_string fuzz_to_string fuzz_arith fuzz_math fuzz_calc fuzz_from_string_exact fuzz_to_string_exact fuzz_array fuzz_complex_gemm fuzz_linalg"}
BUILD=${FUZZ_BUILD:-build/fuzz}
JOBS=${FUZZ_JOBS:-2}
[ -x .venv/bin/cmake ] && export PATH=$ROOT/.venv/bin:$PATH

for tool in clang clang++ cmake ninja; do
    command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool not found (scripts/setup.sh installs it)" >&2; exit 2; }
done

cmake -S tests/fuzz -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null \
    || exit 2
cmake --build "$BUILD" -j "$JOBS" || exit 2
mkdir -p "$BUILD/artifacts"

max_len() {
    case $1 in
        fuzz_from_string|fuzz_from_string_exact) echo 4096 ;;
        fuzz_calc) echo 512 ;;
        fuzz_array) echo 1400 ;;
        fuzz_linalg) echo 600 ;;
        *) echo 80 ;;
    esac
}

failed=()
summary=()
for t in $TARGETS; do
    exe=$BUILD/$t
    if [ ! -x "$exe" ]; then
        if [ "$t" = fuzz_calc ] && [ ! -f apps/calc.cpp ]; then continue; fi
        echo "fuzz.sh: no target $t" >&2; failed+=("$t(missing)"); continue
    fi

    # 1. saved regression inputs: each must pass
    reg=tests/fuzz/regressions/$t
    if [ -d "$reg" ] && [ -n "$(ls -A "$reg")" ]; then
        for f in "$reg"/*; do
            if ! "$exe" "$f" >"$BUILD/artifacts/$t-replay.log" 2>&1; then
                echo "REGRESSION $t $(basename "$f"):"
                grep -E 'INVARIANT|runtime error|ERROR: AddressSanitizer' "$BUILD/artifacts/$t-replay.log" | head -3
                failed+=("$t/$(basename "$f")")
            fi
        done
    fi

    log=$BUILD/artifacts/$t.log
    common=(-max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix="$BUILD/artifacts/$t-")
    if [ -n "$RUNS" ]; then
        # 2. deterministic: the seeds replayed, then RUNS inputs from SEED
        # grown from the seeds alone in a fresh directory
        work=$BUILD/work-fixed/$t
        rm -rf "$work"
        mkdir -p "$work"
        printf '==== %s: seeds, then %s inputs from seed %s ====\n' "$t" "$RUNS" "$SEED"
        { "$exe" -runs=0 "${common[@]}" "tests/fuzz/corpus/$t" &&
          "$exe" -seed="$SEED" -runs="$RUNS" "${common[@]}" "$work" "tests/fuzz/corpus/$t"; } >"$log" 2>&1
        rc=$?
    else
        # 2. fuzzing from the seeds and the corpus of earlier runs
        work=$BUILD/work/$t
        mkdir -p "$work"
        printf '==== %s: %s s ====\n' "$t" "$SECONDS_PER_TARGET"
        "$exe" -max_total_time="$SECONDS_PER_TARGET" "${common[@]}" "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1
        rc=$?
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
    summary+=("$t: ${execs:-?} executions, ${cov:-no coverage line}, exit $rc")
    if [ $rc -ne 0 ]; then
        echo "FINDING in $t (log: $log):"
        grep -E 'INVARIANT|runtime error|ERROR: |Test unit written' "$log" | head -5
        failed+=("$t")
    fi
done

printf '\n==== fuzz summary ====\n'
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "no findings"
