#!/usr/bin/env bash
# Takes screenshots of the control center under a virtual display (Xvfb), one picture per case.
#
#   bash scripts/screenshot.sh [--program-dir DIR] [--out DIR] [--minimum] [CASE...]
#
# Cases (all of them when none is named):
#   default-page   the shipped interface/content.htm in the main window
#   modal-dialog   the same with the shipped example interface/dialog.htm open modally over it
#   tour           the default page's other tabs, one picture each (tour-<tab>.png), opened
#                  through the page's tab=<name> argument
#   tour-download  the downloads tab after a real download from a local HTTP server
# --program-dir    the program folder to run (default: a scratch copy of build/bin in a folder
#                  with a Cyrillic name, so the picture shows no build machine's folders)
# --out            where the pictures go (default: build/screenshots)
# --minimum        the main window at its minimum size (900 × 600 with the frame) instead of its
#                  default one; the pictures' names end in -minimum
#
# A new case is a function Shot_<case, with _ for -> that starts what it shows and calls
# Capture; add its name to kCases. Build first (scripts/build.sh); this script builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

kCases=(default-page modal-dialog tour tour-download)

# Every case runs on a display of its own, so a desktop session is never photographed.
if [[ -z ${KESTRANE_SCREENSHOT_XVFB:-} ]]; then
  KESTRANE_SCREENSHOT_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
unset WAYLAND_DISPLAY

program_dir=
out_dir=$repo/build/screenshots
suffix=
cases=()
while (($#)); do
  case $1 in
    --program-dir) program_dir=$(cd "$2" && pwd); shift 2 ;;
    --out) mkdir -p "$2"; out_dir=$(cd "$2" && pwd); shift 2 ;;
    --minimum) suffix=-minimum; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    -*) echo "screenshot: unknown option $1" >&2; exit 2 ;;
    *) cases+=("$1"); shift ;;
  esac
done
((${#cases[@]})) || cases=("${kCases[@]}")
mkdir -p "$out_dir"

scratch=$(mktemp -d)
children=()
Cleanup() {
  local pid
  for pid in "${children[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap Cleanup EXIT

# The folder a case runs the programs from: the given one, or a fresh copy of build/bin
# without the logs of earlier runs.
ProgramFolder() {
  if [[ -n $program_dir ]]; then
    echo "$program_dir"
    return
  fi
  local folder="$scratch/Центр управления"
  [[ -x $repo/build/bin/kestrane ]] || Fail "build/bin/kestrane is missing; run scripts/build.sh"
  rm -rf "$folder"
  cp -a "$repo/build/bin" "$folder"
  rm -rf "$folder/Log"
  echo "$folder"
}

# Openbox frames the windows as a desktop does (caption, borders); pictures include the frame.
# It manages the screen once it has announced itself on the root window.
StartWindowManager() {
  Start openbox --sm-disable
  local deadline=$((SECONDS + 30))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; do
    ((SECONDS < deadline)) || Fail "openbox did not start"
    sleep 0.05
  done
}

# Stops with a message and what the started programs printed.
Fail() {
  echo "screenshot: $*" >&2
  [[ -s $scratch/programs.log ]] && sed 's/^/  | /' "$scratch/programs.log" >&2
  exit 1
}

# Starts a program in the background and remembers it, so that it ends with the script.
Start() {
  "$@" >> "$scratch/programs.log" 2>&1 &
  children+=($!)
  started_pid=$!
}

# Sets `window` to the visible top-level window of a process, once it is mapped.
WaitForWindow() {
  local pid=$1
  # A search may fail outright when a window of an ended program goes away under it: ask again.
  local deadline=$((SECONDS + 30))
  window=
  while [[ -z $window ]] && ((SECONDS < deadline)); do
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2> /dev/null |
             head -n 1) || true
  done
  [[ -n $window ]] || Fail "no window of process $pid appeared"
  # Asked for less, the window manager keeps the window at its minimum size.
  [[ -z $suffix ]] || xdotool windowsize "$window" 1 1
}

# Saves a picture of the window with its frame once its page has painted: two captures of the
# client area in a row the same, and more colours there than a blank page has.
Capture() {
  local window=$1 picture=${2%.png}$suffix.png previous=$scratch/previous.png
  local current=$scratch/current.png deadline=$((SECONDS + 30))
  rm -f "$previous"
  while ((SECONDS < deadline)); do
    import -window "$window" "$current"
    if (($(identify -format '%k' "$current") > 64)) && [[ -f $previous ]] &&
       cmp -s "$previous" "$current"; then
      import -frame -window "$window" "$picture"
      echo "screenshot: $picture"
      return
    fi
    mv "$current" "$previous"
    sleep 0.2
  done
  Fail "the window never finished painting"
}

# Ends one started program and waits for it.
Stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

Shot_default_page() {
  local folder
  folder=$(ProgramFolder)
  # Two arguments, one of them quoted, to show the page's command-line view.
  Start "$folder/kestrane" пример "два слова"
  local pid=$started_pid
  WaitForWindow "$pid"
  Capture "$window" "$out_dir/default-page.png"
  Stop "$pid"
}

Shot_modal_dialog() {
  local folder
  folder=$(ProgramFolder)
  # The default page opens the example dialog modally once it has shown itself.
  python3 - "$folder/interface/content.htm" << 'PY'
import sys
path = sys.argv[1]
page = open(path, encoding="utf-8").read()
# A page waiting in dialog_open is not repainted: open once it has settled and painted a frame.
opener = """<script>window.addEventListener("load", function () {
  setTimeout(function () {
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        window.external.dialog_open("dialog.htm", 330, 170, 540, 330, false, false, false);
      });
    });
  }, 1500);
});</script>"""
at = page.lower().rfind("</body>")
page = page[:at] + opener + page[at:] if at >= 0 else page + opener
open(path, "w", encoding="utf-8").write(page)
PY
  Start "$folder/kestrane" пример "два слова"
  local pid=$started_pid
  WaitForWindow "$pid"
  local main=$window
  local dialog
  dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Параметры$' | head -n 1) ||
    Fail "the dialog did not appear"
  Capture "$dialog" "$scratch/dialog.png"
  # The main window with its frame and the dialog over it, as the screen shows them: the client
  # area grown by the frame's extents (left, right, top, bottom).
  local geometry
  geometry=$( (xwininfo -id "$main"; xprop -id "$main" _NET_FRAME_EXTENTS) | awk -F'[:=,]' '
    /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /Width:/ { w = $2 } /Height:/ { h = $2 }
    /_NET_FRAME_EXTENTS/ { l = $2; r = $3; t = $4; b = $5 }
    END { printf "%dx%d+%d+%d", w + l + r, h + t + b, x - l, y - t }')
  import -window root -crop "$geometry" +repage "$out_dir/modal-dialog$suffix.png"
  echo "screenshot: $out_dir/modal-dialog$suffix.png"
  Stop "$pid"
}

Shot_tour() {
  local folder tab
  folder=$(ProgramFolder)
  for tab in downloads archive network digest order windows; do
    Start "$folder/kestrane" "tab=$tab"
    local pid=$started_pid
    WaitForWindow "$pid"
    Capture "$window" "$out_dir/tour-$tab.png"
    Stop "$pid"
  done
}

Shot_tour_download() {
  local folder site=$scratch/site
  folder=$(ProgramFolder)
  mkdir -p "$site"
  head -c 3000000 /dev/urandom > "$site/catalog.zip"
  Start python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site"
  local port="" deadline=$((SECONDS + 30))
  until [[ -n $port ]]; do
    ((SECONDS < deadline)) || Fail "the HTTP server did not start"
    port=$(sed -n 's/^Serving HTTP on 127.0.0.1 port \([0-9]*\).*$/\1/p' "$scratch/programs.log")
    sleep 0.05
  done
  # The page fills the task in as a user would, starts the downloader and says when the run is
  # over: the picture shows a real run's report.
  python3 - "$folder/interface/content.htm" "http://127.0.0.1:$port/catalog.zip" << 'PY'
import sys
path, url = sys.argv[1], sys.argv[2]
page = open(path, encoding="utf-8").read()
script = """<script>window.addEventListener("load", function () {
  var x = window.external, folder = x.fs_setRoot("");
  setTimeout(function () {
    document.getElementById("task-url").value = "%s";
    document.getElementById("task-name").value = "Каталог товаров";
    document.getElementById("task-add").click();
    document.getElementById("downloader-start").click();
    var timer = setInterval(function () {
      if (document.getElementById("task-status").textContent !== "Загрузка закончена.") return;
      clearInterval(timer);
      x.fs_write(folder + "shot-ready", "1");
    }, 100);
  }, 300);
});</script>""" % url
at = page.lower().rfind("</body>")
open(path, "w", encoding="utf-8").write(page[:at] + script + page[at:])
PY
  Start "$folder/kestrane" tab=downloads
  local pid=$started_pid
  WaitForWindow "$pid"
  deadline=$((SECONDS + 60))
  until [[ -f $folder/shot-ready ]]; do
    ((SECONDS < deadline)) || Fail "the download did not end"
    sleep 0.1
  done
  rm -f "$folder/shot-ready"
  Capture "$window" "$out_dir/tour-download.png"
  Stop "$pid"
}

StartWindowManager
for name in "${cases[@]}"; do
  if ! declare -F "Shot_${name//-/_}" > /dev/null; then
    echo "screenshot: unknown case $name (cases: ${kCases[*]})" >&2
    exit 2
  fi
  "Shot_${name//-/_}"
done
