#!/usr/bin/env bash
# Checks that every project include points down a layer, as the README's layout says: prints
# each include that breaks the rule and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {
  case "$1" in
    platform) echo "platform" ;;
    common) echo "common platform" ;;
    core) echo "core common platform" ;;
    files | exchange) echo "$1 core common platform" ;;
    host) echo "host files exchange core common platform" ;;
    downloader) echo "downloader common platform" ;;
  esac
}

status=0
for layer in platform common core files exchange host downloader; do
  permitted=" $(allowed "$layer") "
  while IFS=: read -r file _ included; do
    target=${included%%/*}
    if [[ "$permitted" != *" $target "* ]]; then
      echo "$file includes $included"
      status=1
    fi
  done < <(grep -rnoE '^#include "[^"]+"' --include='*.h' --include='*.cpp' "$layer" |
             sed -E 's/#include "([^"]+)"/\1/')
done
exit $status
