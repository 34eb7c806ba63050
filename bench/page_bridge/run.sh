#!/usr/bin/env bash
# Runs the page bridge benchmark on a virtual display (Xvfb) of its own, so that a desktop
# session neither slows it nor sees its windows.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${BUILD_DIR:-build}
ninja -C "$build_dir" page_bridge_bench >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bench/page_bridge_bench" "$@"
