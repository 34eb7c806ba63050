#!/usr/bin/env bash
# Sets the Windows build up and cross-builds it with mingw-w64 into build-windows/: the programs
# (kestrane-bridge.exe, downloader.exe and the pages) in build-windows/bin, the tests beside.
# Extra arguments go to CMake's configure step. BUILD_TARGET=kestrane_programs builds only what
# a user runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh windows
# Relative to the source tree or absolute (scripts/package-windows.sh run by a test passes one).
mkdir -p "${BUILD_DIR:-build-windows}"
build_dir=$(cd "${BUILD_DIR:-build-windows}" && pwd)

# nlohmann/json from Debian's headers, alone in a folder of its own (see
# cmake/windows-dependencies.cmake); GoogleTest from Debian's sources.
json_header=$(dpkg -L nlohmann-json3-dev | grep '/nlohmann/json.hpp$' | head -n1)
googletest_source=$(dirname "$(dpkg -L googletest | grep '/googletest/googletest/CMakeLists.txt$' | head -n1)")
googletest_source=$(dirname "$googletest_source")
json_include="$build_dir/nlohmann-include"
mkdir -p "$json_include"
rm -rf "$json_include/nlohmann"
cp -r "$(dirname "$json_header")" "$json_include/nlohmann"

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DKESTRANE_NLOHMANN_INCLUDE_DIR="$json_include" \
  -DKESTRANE_GOOGLETEST_SOURCE_DIR="$googletest_source" \
  "$@" > /dev/null
cmake --build "$build_dir" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
