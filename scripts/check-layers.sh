#!/usr/bin/env bash
# Checks that every project include points down a layer, as the README's layout says: prints
# each include that breaks the rule and fails when there is one. Inside host/ each folder is a
# layer of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

below_host="files exchange core common zip http platform"
allowed() {
  case "$1" in
    platform) echo "platform" ;;
    zip | http) echo "$1 platform" ;;
    common) echo "common platform" ;;
    core) echo "core common platform" ;;
    files) echo "files core common platform" ;;
    exchange) echo "exchange core common zip http platform" ;;
    host/protocol) echo "host/protocol" ;;
    host/bridge) echo "host/bridge host/protocol $below_host" ;;
    host/pickers) echo "host/pickers common platform" ;;
    host/headless) echo "host/headless host/bridge host/protocol $below_host" ;;
    host/transport) echo "host/transport host/bridge host/protocol $below_host" ;;
    # The extension shares only the protocol with kestrane, and header-only platform rules.
    host/webext) echo "host/webext host/protocol platform" ;;
    host/window) echo "host/window host/transport host/pickers host/bridge host/protocol $below_host" ;;
    downloader) echo "downloader common http platform" ;;
    packaging) echo "packaging common platform" ;;
  esac
}

layers=(platform zip http common core files exchange downloader packaging)
for folder in host/*/; do
  layers+=("${folder%/}")
done

status=0
for loose in host/*.h host/*.cpp; do
  [[ -e "$loose" ]] && { echo "$loose lies in no folder of host/"; status=1; }
done
for layer in "${layers[@]}"; do
  permitted=" $(allowed "$layer") "
  if [[ "$permitted" == "  " ]]; then
    echo "$layer is no layer of the layout: add it to scripts/check-layers.sh and the README"
    status=1
    continue
  fi
  while IFS=: read -r file _ included; do
    target=${included%%/*}
    [[ "$target" == host ]] && target=$(cut -d/ -f1-2 <<< "$included")
    if [[ "$permitted" != *" $target "* ]]; then
      echo "$file includes $included"
      status=1
    fi
  done < <(grep -rnoE '^#include "[^"]+"' --include='*.h' --include='*.cpp' "$layer" |
             sed -E 's/#include "([^"]+)"/\1/')
done
exit $status
