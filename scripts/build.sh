#!/usr/bin/env bash
# Sets everything up and builds the programs and tests into build/ (programs in build/bin).
# Extra arguments go to CMake's configure step, e.g. -DKESTRANE_SANITIZE=ON with BUILD_DIR=...
# BUILD_TARGET=kestrane_programs builds only what a user runs (no tests, no benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@" > /dev/null
cmake --build "$build_dir" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
