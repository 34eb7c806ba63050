#!/usr/bin/env bash
# Builds the automation benchmark for Windows and runs it under Wine, in a Wine prefix of its own
# in the build folder. Its arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=$PWD/${BUILD_DIR:-build-windows}
[[ -f "$build_dir/build.ninja" ]] || bash scripts/build-windows.sh
cmake --build "$build_dir" --target automation_bench > /dev/null
export WINEPREFIX=$build_dir/bench-wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No dialogs asking to install Mono or Gecko: the engine needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(dpkg -L wine64 | grep '/wine64$' | head -n1)
if [[ ! -d "$WINEPREFIX" ]]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init > /dev/null 2>&1
fi
"$wine" "$build_dir/bench/automation_bench.exe" "$@"
# The machine is shared: the figures mean little without its load.
echo "load average $(cut -d' ' -f1 /proc/loadavg)"
