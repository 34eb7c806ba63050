#!/usr/bin/env bash
# Feeds scripts/check-pages.sh a folder of pages that run in WebKitGTK but not in the WebBrowser
# control's IE11 mode (tests/interface/pages/ie11_faults) and expects every fault found where it
# is, by the check that should find it, and the run to fail.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
pages=$repo/tests/interface/pages/ie11_faults

# check | where | what its finding says
kExpected=(
  "syntax|modern.js:3|'const' is reserved"
  "types|faults.js:5|Property 'endsWith' does not exist"
  "types|content.htm:16|Property 'endsWith' does not exist"
  "script|faults.js:4|\"unknown\" to typeof"
  "script|faults.js:5|IE11 has no String.prototype.endsWith"
  "script|faults.js:6|fetch is not supported in IE 11"
  "script|faults.js:7|IE11 has no Element.closest"
  "script|faults.js:8|classList.toggle's second argument"
  "script|faults.js:9|window.msCrypto"
  "script|faults.js:11|names this key differently"
  "style|faults.css:1|CSS Variables (Custom Properties) not supported by: IE (11)"
  "style|faults.css:2|CSS Variables (Custom Properties) not supported by: IE (11)"
  "style|faults.css:3|gap property for Flexbox not supported by: IE (11)"
  "style|faults.css:4|CSS math functions min(), max() and clamp() not supported"
  "style|content.htm:11|CSS Grid Layout"
  "document mode|content.htm:6|<link> comes before X-UA-Compatible"
)

output=$(bash "$repo/scripts/check-pages.sh" "$pages" 2>&1)
status=$?
failures=0
if ((status != 1)); then
  echo "page checks: exit status $status, expected 1 (faults found)"
  failures=1
fi
for row in "${kExpected[@]}"; do
  IFS='|' read -r check where what <<< "$row"
  if ! grep -F "$check: $where: " <<< "$output" | grep -qF "$what"; then
    echo "page checks: not found: $check: $where: …$what…"
    failures=1
  fi
done
# Flexbox without gap runs in IE11 (with its known bugs): a note, never a failure.
if grep -E '^(style|script): faults\.css:5:' <<< "$output"; then
  echo "page checks: faults.css:5 (flex without gap) was taken for a fault"
  failures=1
fi
if ((failures)); then
  echo "--- check-pages said:"
  echo "$output"
  exit 1
fi
echo "page checks: all ${#kExpected[@]} faults found"
