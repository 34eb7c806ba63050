#!/usr/bin/env bash
# Sets everything up, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/, and runs them. Suppressions, each with its reason, are in tests/sanitizers/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build-asan bash scripts/build.sh -DKESTRANE_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/sanitizers/lsan.supp:print_suppressions=0
cd build-asan
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" -LE 'no_sanitizer|stress'
