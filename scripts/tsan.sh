#!/usr/bin/env bash
# Builds the concurrency test (tests/test_threads.cpp) with ThreadSanitizer
# and runs it: every function from several threads at once must give the
# single-thread bits, and TSan must report no data race.  About a minute to
# build on two cores, seconds to run.
#
#   scripts/tsan.sh                 # build dir build/tsan
#   TSAN_BUILD=build/x scripts/tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${TSAN_BUILD:-build/tsan}
JOBS=${TSAN_JOBS:-2}
[ -x .venv/bin/cmake ] && export PATH=$ROOT/.venv/bin:$PATH

SAN="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANDRA_BUILD_TESTS=ON \
    -DTANDRA_BUILD_APPS=OFF -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" \
    -DCMAKE_EXE_LINKER_FLAGS="$SAN" -DCMAKE_SHARED_LINKER_FLAGS="$SAN" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target test_threads
# halt_on_error: the first race fails the run; exitcode 66 marks TSan reports
TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" "$BUILD/tests/test_threads"
