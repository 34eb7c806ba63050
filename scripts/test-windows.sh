#!/usr/bin/env bash
# Sets the Windows build up, cross-builds it (scripts/build-windows.sh) and runs every test that
# applies to Windows under Wine: a fresh Wine prefix in the build folder, one wineserver kept
# running for the whole run (a program then starts in well under 0.1 s instead of seconds), and
# a virtual display for the downloader's window.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything after the build runs on the virtual display: Wine's desktop process, which the
# prefix's first start may launch, keeps the display it found, and one started without any left
# every later window without a driver.
if [[ -z "${KESTRANE_WINE_DISPLAY:-}" ]]; then
  bash scripts/build-windows.sh
  export KESTRANE_WINE_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/test-windows.sh "$@"
fi
build_dir=$PWD/${BUILD_DIR:-build-windows}

export WINEPREFIX=$build_dir/wine-prefix
export WINEARCH=win64
# No Wine debug chatter, no dialogs asking to install Mono or Gecko, no crash dialog.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wineserver=$(dpkg -L wine64 | grep '/wineserver64$' | head -n1)
"$wineserver" -k 2> /dev/null || true
wine=$(dpkg -L wine64 | grep '/wine64$' | head -n1)
# The server first, then the prefix under it: Wine's own services start now, with their output
# sent away, not later inside a test whose output pipe they would hold open.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot --init > /dev/null 2>&1
wine_key='HKCU\Software\Wine\WineDbg'
"$wine" reg add "$wine_key" /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
# No window manager runs on the virtual display, and Wine (8.0) waits up to 2 s for one to confirm
# that a window it lets a manager handle has been withdrawn, in every DestroyWindow and hide of
# a visible top-level window: the control center's tests time their closing, which on Windows
# is immediate. Their programs' windows are left to Wine instead (the downloader's, whose tests
# check where the focus goes, stay as they are); remove this once the tests run a window manager.
for program in kestrane.exe html_windows_test.exe; do
  "$wine" reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" /v Managed /d N /f \
    > /dev/null 2>&1
done

# The test HTTP servers run on this side, since Wine can neither wait for nor stop a Linux child:
# the spawner starts one for each test that asks, in a folder under a root that the tests reach
# through drive Z: (tests/support/windows/test_http_server.cpp).
server_root=$(mktemp -d "${TMPDIR:-/tmp}/kestrane-test-servers.XXXXXX")
coproc spawner { exec python3 tests/support/http_server_spawner.py; }
spawner_pid=$spawner_PID
finish() {
  kill "$spawner_pid" 2> /dev/null && wait "$spawner_pid" 2> /dev/null || true
  "$wineserver" -k 2> /dev/null || true
  rm -rf "$server_root"
}
trap finish EXIT
read -r _ spawner_port <&"${spawner[0]}"
export KESTRANE_TEST_SERVER_SPAWNER=$spawner_port KESTRANE_TEST_SERVER_ROOT=$server_root

cd "$build_dir"
ctest --output-on-failure -j"$(nproc)" -LE stress "$@"
