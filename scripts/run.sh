#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job: until the control center's window exists,
# the headless bridge works through a short demo script in a scratch program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
demo_dir=$(mktemp -d)
trap 'rm -rf "$demo_dir"' EXIT
echo "Program folder of the demo: $demo_dir"
requests=$(sed "s|@DEMO@|$demo_dir|g" demo/bridge-demo.jsonl)
answers=$(printf '%s\n' "$requests" | build/bin/kestrane-bridge --app-dir "$demo_dir")
paste -d '\n' <(sed 's/^/> /' <<<"$requests") <(sed 's/^/< /' <<<"$answers")
