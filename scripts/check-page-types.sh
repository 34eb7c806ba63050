#!/usr/bin/env bash
# Checks page script against the bridge's declarations (interface/kestrane.d.ts) with the
# TypeScript compiler, as an editor would.
#
#   bash scripts/check-page-types.sh            the shipped pages' script must pass
#   bash scripts/check-page-types.sh --reject FILE
#       FILE must be rejected exactly where its lines say "// expect TSnnnn", with that error
set -euo pipefail
cd "$(dirname "$0")/.."

tsc=node_modules/.bin/tsc
if [[ ! -x $tsc ]]; then
  echo "check-page-types: $tsc is missing (scripts/setup.sh installs it from npm)" >&2
  exit 1
fi

# The pages run in WebKitGTK and in the WebBrowser control's IE11 mode: ES5's library and the
# DOM are what both have (scripts/check-pages.sh checks the rest).
Check() {
  "$tsc" --noEmit --allowJs --checkJs --target es5 --lib es5,dom --skipLibCheck --pretty false \
    interface/kestrane.d.ts "$@"
}

if [[ ${1:-} != --reject ]]; then
  Check interface/*.js
  echo "check-page-types: $(ls interface/*.js | wc -l) page scripts match interface/kestrane.d.ts"
  exit 0
fi

file=$2
if output=$(Check "$file"); then
  echo "check-page-types: $file was accepted, but it holds wrong calls" >&2
  exit 1
fi
# tsc: FILE(LINE,COLUMN): error TSnnnn: text
found=$(sed -n 's/^.*(\([0-9]*\),[0-9]*): error \(TS[0-9]*\):.*$/\1 \2/p' <<< "$output" | sort -u)
expected=$(grep -n '// expect TS[0-9]*' "$file" | sed 's/^\([0-9]*\):.*expect \(TS[0-9]*\).*$/\1 \2/' | sort -u)
if [[ $found != "$expected" ]]; then
  echo "check-page-types: errors differ from the expected ones" >&2
  diff <(echo "$expected") <(echo "$found") >&2 || true
  echo "$output" >&2
  exit 1
fi
echo "check-page-types: $(wc -l <<< "$expected") wrong calls rejected, as expected"
