#!/usr/bin/env bash
# Sets everything up, builds the programs and the page (not the tests), and starts the control
# center (build/bin/kestrane) with the shipped page interface/content.htm. Arguments go to
# kestrane (the page shows them as its command line).
# Without a display (DISPLAY and WAYLAND_DISPLAY unset) it runs on a virtual one instead, saves a
# screenshot of the window and prints where.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what the window needs: the tests and benchmarks are built by the test command.
BUILD_TARGET=kestrane_programs bash scripts/build.sh

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec build/bin/kestrane "$@"
fi

echo "run: no display; starting kestrane on a virtual one (Xvfb) for a screenshot"
bash scripts/screenshot.sh --program-dir build/bin --out build/screenshots default-page
