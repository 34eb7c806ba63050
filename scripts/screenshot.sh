#!/usr/bin/env bash
# Screenshots of the control center on a private display (Xvfb with openbox), each from a
# scratch copy of the program folder:
#   bash scripts/screenshot.sh [CASE...]      saves docs/screenshots/<case>.png
# Cases:
#   dialog   the main window with a modal secondary window (interface/dialog.htm) over it
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/bin/kestrane ]] || bash scripts/build.sh
out=docs/screenshots
mkdir -p "$out"

pids=()
scratch=$(mktemp -d)
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits (up to 30 s) until the command succeeds.
wait_until() {
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "screenshot: gave up waiting for: $*" >&2
  return 1
}

# A private display with openbox; sets DISPLAY.
start_display() {
  local numbers="$scratch/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numbers" 2>/dev/null &
  pids+=($!)
  wait_until test -s "$numbers"
  export DISPLAY=":$(head -n1 "$numbers")"
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  wait_until sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# A copy of the program folder; kestrane runs from it, so m_appDir is the copy.
program_folder() {
  local folder="$scratch/Центр управления"
  mkdir -p "$folder"
  cp -r build/bin/kestrane build/bin/kestrane-webext build/bin/interface "$folder/"
  echo "$folder"
}

shoot_dialog() {
  local folder
  folder=$(program_folder)
  # The shipped main page, which opens the shipped example dialog modally once it has shown.
  local opener='<script>window.addEventListener("load", function () {
  setTimeout(function () {
    window.external.dialog_open("dialog.htm", 150, 110, 560, 330, false, false, false);
  }, 500);
});</script>'
  if [[ -f "$folder/interface/content.htm" ]]; then
    python3 - "$folder/interface/content.htm" "$opener" <<'PY'
import sys
path, opener = sys.argv[1], sys.argv[2]
page = open(path, encoding="utf-8").read()
at = page.lower().rfind("</body>")
page = page[:at] + opener + page[at:] if at >= 0 else page + opener
open(path, "w", encoding="utf-8").write(page)
PY
  else
    printf '<!DOCTYPE html><meta charset="utf-8"><body style="font:14px sans-serif">%s' \
      "Центр управления$opener" >"$folder/interface/content.htm"
  fi
  (cd "$folder" && exec ./kestrane one "два слова" >/dev/null 2>&1) &
  pids+=($!)
  wait_until xdotool search --onlyvisible --name '^Параметры$'
  # Both pages paint once they have loaded; give them a moment.
  sleep 1
  import -window root "$scratch/root.png"
  # The main window's frame starts at the screen's top-left corner: cut the black screen away.
  convert "$scratch/root.png" -trim +repage "$out/dialog.png"
  echo "screenshot: $out/dialog.png"
}

cases=("$@")
((${#cases[@]})) || cases=(dialog)
for name in "${cases[@]}"; do
  case "$name" in
    dialog)
      start_display
      shoot_dialog
      cleanup
      scratch=$(mktemp -d)
      ;;
    *)
      echo "screenshot: unknown case $name" >&2
      exit 2
      ;;
  esac
done
