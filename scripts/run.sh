#!/usr/bin/env bash
# The main job: installs what is missing, builds tandra and runs the example
# programs.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export PATH=$PWD/.venv/bin:$PATH
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
build/release/examples/tandra_example_c
build/release/examples/tandra_example_cpp
