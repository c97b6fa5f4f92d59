#!/usr/bin/env bash
# Runs every test of tandra on a fresh machine: installs what is missing,
# builds the library and its tests in three configurations (default,
# -march=native without the -ffp-contract=off flag, AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs them under CTest, compares the result
# digest of GCC and clang builds with -O3 -march=native -ffp-contract=fast
# with the default one, runs the thread test under ThreadSanitizer, replays
# each fuzz target's regression inputs and seeds and runs it for a fixed
# number of inputs from a fixed seed (the same verdict on every run of a
# commit; open-ended fuzzing is scripts/fuzz.sh), runs the benchmark
# programs once briefly, then builds the Python module into .venv with pip
# and runs pytest.  FUZZ_RUNS (inputs per target, default 20000, a few to 30
# seconds per target on 2 cores) and FUZZ_SEED override the fuzz stage.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
./scripts/setup.sh
export PATH=$ROOT/.venv/bin:$PATH
JOBS=${JOBS:-$(nproc)}

stage() { printf '\n==== %s ====\n' "$*"; }

# ccache serves the objects that several builds share (the libraries of the
# default build and of the Python package are compiled with the same flags);
# CMake takes the launcher from these variables for every build below.
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$ROOT CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

configure_and_build() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDRA_BUILD_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

# Checks that do not depend on how the library is compiled (the generated
# tables, the installed package, the headers' warnings, the generic-code
# tests of Eigen and Boost.Math) run once, in the default build; the native
# and sanitizer builds skip them.
ONCE_ONLY='^(install_and_find_package|generated_.*|header_warnings_.*)$'

stage "default build"
configure_and_build build/default -DTANDRA_BUILD_BENCH=ON
(cd build/default && ctest --output-on-failure -j "$JOBS") > build/default-ctest.log 2>&1 \
    || { cat build/default-ctest.log; exit 1; }
tail -n 3 build/default-ctest.log

stage "native build: headers alone keep contraction off"
configure_and_build build/native -DCMAKE_C_FLAGS=-march=native -DCMAKE_CXX_FLAGS=-march=native \
    -DTANDRA_CONTRACT_FLAG=OFF -DTANDRA_BUILD_APPS=OFF -DTANDRA_TEST_GENERIC_CODE=OFF
(cd build/native && ctest --output-on-failure -j "$JOBS" -E "$ONCE_ONLY") > build/native-ctest.log 2>&1 \
    || { cat build/native-ctest.log; exit 1; }
tail -n 3 build/native-ctest.log
if [ -x build/default/tests/tandra_digest ]; then
    build/default/tests/tandra_digest > build/digest-default.txt
    build/native/tests/tandra_digest > build/digest-native.txt
    diff build/digest-default.txt build/digest-native.txt
    echo "result digests of the default and native builds agree"
    # A caller's -ffp-contract=fast (clang ignores the contract pragma under
    # it) must not change a bit either: only the digest is built for these.
    for cc in gcc clang; do
        cxx=$([ "$cc" = gcc ] && echo g++ || echo clang++)
        dir=build/fast-$cc
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDRA_BUILD_TESTS=ON \
            -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx -DTANDRA_CONTRACT_FLAG=OFF \
            -DTANDRA_BUILD_APPS=OFF -DTANDRA_BUILD_PYTHON=OFF \
            -DCMAKE_C_FLAGS="-O3 -march=native -ffp-contract=fast" \
            -DCMAKE_CXX_FLAGS="-O3 -march=native -ffp-contract=fast" >/dev/null
        cmake --build "$dir" -j "$JOBS" --target tandra_digest literal_unit
        "$dir"/tests/literal_unit # the _dd literal compiles and reads right with $cxx
        "$dir"/tests/tandra_digest > build/digest-fast-$cc.txt
        diff build/digest-default.txt build/digest-fast-$cc.txt
        echo "result digest of $cc -O3 -march=native -ffp-contract=fast agrees"
    done
fi

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
SAN="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1 with line tables (-g1): enough for the sanitizers' reports, and about
# half the compile time of -O2 -g on the header-only function layer.
SAN_OPT="-O1 -g1 -DNDEBUG"
configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$SAN" \
    -DCMAKE_CXX_FLAGS="$SAN" -DCMAKE_EXE_LINKER_FLAGS="$SAN" -DCMAKE_SHARED_LINKER_FLAGS="$SAN" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$SAN_OPT" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$SAN_OPT" \
    -DTANDRA_TEST_GENERIC_CODE=OFF
(cd build/asan && ctest --output-on-failure -j "$JOBS" -E "$ONCE_ONLY") > build/asan-ctest.log 2>&1 \
    || { cat build/asan-ctest.log; exit 1; }
tail -n 3 build/asan-ctest.log

stage "ThreadSanitizer: every function from several threads"
TSAN_JOBS=$JOBS ./scripts/tsan.sh

export FUZZ_RUNS=${FUZZ_RUNS:-20000} FUZZ_SEED=${FUZZ_SEED:-21}
stage "fuzzing (libFuzzer, ASan + UBSan): regressions, seeds, ${FUZZ_RUNS} inputs per target from seed ${FUZZ_SEED}"
FUZZ_JOBS=$JOBS ./scripts/fuzz.sh

stage "benchmarks, once briefly (no timing is checked)"
build/default/bench/tandra_bench --benchmark_min_time=0.001 >/dev/null
build/default/bench/tandra_accuracy 50 >/dev/null
build/default/bench/tandra_bench_array --benchmark_min_time=0.001 --benchmark_filter='/1000$' >/dev/null
echo "benchmark programs ran"

stage "Python module and tests"
python -m pip install -q --no-build-isolation . >/dev/null
python bench/python/bench_python.py --quick >/dev/null
python bench/python/bench_numpy.py --quick >/dev/null
python -m pytest -q tests/python
