#!/usr/bin/env bash
# The main job: installs what is missing, builds tandra and runs the
# calculator, tandra-calc.  Each argument is one expression; with none it
# reads one expression per line from standard input (with line editing on a
# terminal).  Example: ./scripts/run.sh "exp(1)" "sqrt(2)^2 - 2"
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export PATH=$PWD/.venv/bin:$PATH
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target tandra-calc >/dev/null
exec build/release/apps/tandra-calc "$@"
