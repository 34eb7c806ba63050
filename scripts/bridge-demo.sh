#!/usr/bin/env bash
# Builds, then lets the headless bridge (kestrane-bridge) work through a short demo script in a
# scratch program folder, printing each request (>) and its answer (<). With --record it writes
# the answers instead, the folder written as @DEMO@, to demo/bridge-demo.answers.jsonl: the
# answers that the bridge of every build must give (tests/host/bridge_demo_test.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
demo_dir=$(mktemp -d)
trap 'rm -rf "$demo_dir"' EXIT
requests=$(sed "s|@DEMO@|$demo_dir|g" demo/bridge-demo.jsonl)
answers=$(printf '%s\n' "$requests" | build/bin/kestrane-bridge --app-dir "$demo_dir")
if [[ "${1:-}" == --record ]]; then
  sed "s|$demo_dir|@DEMO@|g" <<<"$answers" > demo/bridge-demo.answers.jsonl
  echo "Recorded demo/bridge-demo.answers.jsonl"
  exit 0
fi
echo "Program folder of the demo: $demo_dir"
paste -d '\n' <(sed 's/^/> /' <<<"$requests") <(sed 's/^/< /' <<<"$answers")
