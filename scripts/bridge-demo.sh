#!/usr/bin/env bash
# Builds, then lets the headless bridge (kestrane-bridge) work through a short demo script in a
# scratch program folder, printing each request (>) and its answer (<).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
demo_dir=$(mktemp -d)
trap 'rm -rf "$demo_dir"' EXIT
echo "Program folder of the demo: $demo_dir"
requests=$(sed "s|@DEMO@|$demo_dir|g" demo/bridge-demo.jsonl)
answers=$(printf '%s\n' "$requests" | build/bin/kestrane-bridge --app-dir "$demo_dir")
paste -d '\n' <(sed 's/^/> /' <<<"$requests") <(sed 's/^/< /' <<<"$answers")
