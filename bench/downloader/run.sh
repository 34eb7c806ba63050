#!/usr/bin/env bash
# Runs the downloader benchmark on a virtual display with a window manager, so that the
# downloader's window starts minimised as it does for users.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${BUILD_DIR:-build}
ninja -C "$build_dir" downloader downloader_bench >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  "$0"/bench/downloader_bench
  status=$?
  kill $wm
  exit $status' "$build_dir"
