#!/usr/bin/env bash
# Builds the Windows packages with scripts/package-windows.sh and checks them under Wine as a
# Windows user meets them: the zip holds the program folder, whose programs import nothing but
# the system's libraries, and it runs from a folder with a space and Cyrillic letters in its
# name; the setup program installs silently for the user alone, the installed downloader runs a
# task from the local HTTP server, and the uninstaller removes the programs but keeps the task
# folder, the run log and the download made after installing.
#
#   windows_package_test.sh BUILD_DIR
# Wine runs in the prefix WINEPREFIX names (scripts/test-windows.sh makes a fresh one), else in a
# new one of its own. The downloader needs a display (run under xvfb-run).
set -euo pipefail
build_dir=$(cd "${1:?usage: windows_package_test.sh BUILD_DIR}" && pwd)
cd "$(dirname "$0")/../.."
repo=$(pwd)

# Wine converts arguments and file names by the locale: Cyrillic ones need a UTF-8 locale.
export LC_ALL=C.UTF-8 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(dpkg -L wine64 | grep '/wine64$' | head -n1)
wineserver=$(dpkg -L wine64 | grep '/wineserver64$' | head -n1)
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane'

work=$(mktemp -d)
own_prefix=false
server_pid=
installed=
shortcut=
center_shortcut=
setup_defaults=
Cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2> /dev/null || true
    wait "$server_pid" 2> /dev/null || true
  fi
  # What this run put into a prefix it shares with other tests.
  if [[ -n $installed ]]; then
    rm -rf "$installed" "$shortcut" "$center_shortcut"
    "$wine" reg delete "$uninstall_key" /f > /dev/null 2>&1 || true
  fi
  if [[ -n $setup_defaults ]]; then
    "$wine" reg delete "$setup_defaults" /f > /dev/null 2>&1 || true
  fi
  if $own_prefix; then
    "$wineserver" -k 2> /dev/null || true
  fi
  rm -rf "$work"
}
trap Cleanup EXIT
failures=0
Fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Waits up to a minute for the command to succeed.
WaitFor() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
WindowsPath() { "$wine" winepath -w "$1" | tr -d '\r'; }
UnixPath() { "$wine" winepath -u "$1" | tr -d '\r'; }
WindowsVariable() { "$wine" cmd /c echo "%$1%" | tr -d '\r'; }
# The one string of a JSON answer {"result": ...}.
Result() { python3 -c 'import json, sys; print(json.loads(sys.stdin.read())["result"])'; }

if [[ -z ${WINEPREFIX:-} ]]; then
  export WINEPREFIX=$work/wine-prefix
  own_prefix=true
  "$wine" wineboot --init > /dev/null 2>&1
fi

BUILD_DIR=$build_dir bash scripts/package-windows.sh > "$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
zip_file=$build_dir/packages/kestrane-$version-windows-x86_64.zip
setup_name=kestrane-$version-setup.exe
setup=$build_dir/packages/$setup_name
[[ -f $zip_file && -f $setup ]] ||
  { echo "FAIL: package-windows.sh wrote no $zip_file or $setup" >&2; exit 1; }

# --- The portable folder ---
folder_name=kestrane-$version
program_files=(downloader.exe kestrane.exe kestrane-bridge.exe interface/ interface/content.css
               interface/content.htm interface/content.js interface/dialog.htm interface/dialog.js
               interface/form.htm interface/form.js interface/kestrane.d.ts interface/window.css)
printf "$folder_name/%s\n" "" README.txt "${program_files[@]}" | sort > "$work/expected"
unzip -Z1 "$zip_file" | sort > "$work/files"
diff -u "$work/expected" "$work/files" > "$work/files.diff" ||
  { Fail "the zip's files differ from the expected list:"; cat "$work/files.diff" >&2; }

scratch="$work/Мои программы"
mkdir -p "$scratch"
unzip -q "$zip_file" -d "$scratch"
portable=$scratch/$folder_name
grep -q "Windows 10" "$portable/README.txt" && grep -q "downloader.exe" "$portable/README.txt" ||
  Fail "the README does not name the programs and the system they need"
[[ $(head -n1 "$portable/README.txt") == *$'\r' ]] || Fail "the README's lines do not end in CR LF"

# Nothing beyond Windows 10: every DLL a program imports is one of the system's own (a mingw
# runtime DLL such as libwinpthread-1.dll would be missing on a user's machine).
system_dlls=(advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll
  ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll winhttp.dll ws2_32.dll)
system_dlls=" ${system_dlls[*]} "
for program in downloader.exe kestrane.exe kestrane-bridge.exe; do
  imports=$(x86_64-w64-mingw32-objdump -p "$portable/$program" | sed -n 's/^\s*DLL Name: //p')
  [[ -n $imports ]] || Fail "$program imports nothing: not a Windows program?"
  for dll in $imports; do
    dll=${dll,,}
    [[ $system_dlls == *" $dll "* || $dll == api-ms-win-* ]] ||
      Fail "$program imports $dll, which Windows does not bring"
  done
done

# Started from elsewhere, the bridge takes its own folder, the unpacked one, as the program folder.
portable_windows=$(WindowsPath "$portable")
[[ $(cd "$work" && "$wine" "$portable_windows\\kestrane-bridge.exe" --version | tr -d '\r') == \
   "kestrane-bridge $version" ]] || Fail "kestrane-bridge.exe --version does not print $version"
root=$(cd "$work" && echo '["fs_setRoot", ""]' | "$wine" "$portable_windows\\kestrane-bridge.exe")
[[ $(Result <<< "$root") == "$portable_windows\\" ]] ||
  Fail "the portable bridge's root is $root, not $portable_windows\\"

# --- The setup program ---
[[ $(x86_64-w64-mingw32-strings -el "$setup" | grep -A1 -x ProductVersion | tail -n1) == \
   "$version" ]] || Fail "the setup program's version resource does not carry $version"
grep -aq 'level="asInvoker"' "$setup" || Fail "the setup program asks for administrator rights"

installed_windows="$(WindowsVariable LOCALAPPDATA)\\Programs\\Kestrane\\"
installed=$(UnixPath "$installed_windows")
menu=$(UnixPath "$(WindowsVariable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs")
shortcut=$menu/"Kestrane Downloader.lnk"
center_shortcut=$menu/"Центр управления.lnk"
if [[ -e $installed ]] || "$wine" reg query "$uninstall_key" > /dev/null 2>&1; then
  installed=
  echo "FAIL: Kestrane is installed in $WINEPREFIX already: run in a fresh prefix" >&2
  exit 1
fi

# The programs are built for Windows 10: on an older system the setup program refuses, also
# silently. Wine says what it is told to for this one program.
setup_defaults="HKCU\\Software\\Wine\\AppDefaults\\$setup_name"
for system in win7 win10; do
  "$wine" reg add "$setup_defaults" /v Version /d "$system" /f > /dev/null 2>&1
  status=0
  (cd "$work" && "$wine" "$setup" /S) || status=$?
  if [[ $system == win7 ]]; then
    ((status != 0)) && [[ ! -e $installed ]] ||
      Fail "the setup program installs on Windows 7 (exit status $status)"
  else
    ((status == 0)) || Fail "setup.exe /S ends with $status"
  fi
done

# The program folder, the uninstaller, the menu entry and the entry in the list of apps.
(cd "$installed" 2> /dev/null && find . -mindepth 1 | sed 's|^\./||' | sort) > "$work/installed"
printf '%s\n' "${program_files[@]%/}" uninstall.exe | sort > "$work/expected-installed"
diff -u "$work/expected-installed" "$work/installed" > "$work/installed.diff" ||
  { Fail "the installed files differ from the expected list:"; cat "$work/installed.diff" >&2; }
[[ -f $shortcut ]] && x86_64-w64-mingw32-strings -el "$shortcut" |
  grep -qF "${installed_windows}downloader.exe" ||
  Fail "no Start-menu entry for the downloader at $shortcut"
[[ -f $center_shortcut ]] && x86_64-w64-mingw32-strings -el "$center_shortcut" |
  grep -qF "${installed_windows}kestrane.exe" ||
  Fail "no Start-menu entry for the control center at $center_shortcut"
for value in "DisplayVersion=$version" "InstallLocation=${installed_windows%\\}" \
             "UninstallString=\"${installed_windows}uninstall.exe\""; do
  name=${value%%=*}
  actual=$("$wine" reg query "$uninstall_key" /v "$name" 2> /dev/null | tr -d '\r' |
           sed -n "s/^ *$name *REG_SZ *//p")
  [[ $actual == "${value#*=}" ]] || Fail "the list of apps' entry has $name '$actual', not '${value#*=}'"
done

# The installed downloader, started from its menu entry's command line, takes the task in
# orders\ beside itself and downloads into a folder the user made there.
if [[ -n ${DISPLAY:-} ]]; then
  mkdir -p "$work/served" "$installed/orders" "$installed/Загрузки"
  head -c 300000 /dev/urandom > "$work/served/update.bin"
  python3 -u tests/support/http_test_server.py --root "$work/served" --log "$work/requests.log" \
    > "$work/server.out" 2> "$work/server.err" &
  server_pid=$!
  WaitFor grep -q '^PORT ' "$work/server.out" ||
    { echo "FAIL: the HTTP server did not start:" >&2; cat "$work/server.err" >&2; exit 1; }
  port=$(sed -n 's/^PORT //p' "$work/server.out")
  cat > "$installed/orders/a.xml" << TASK
<?xml version="1.0" encoding="UTF-8"?>
<TASK guid="guid-install">
  <TO><![CDATA[${installed_windows}Загрузки]]></TO>
  <FROM><![CDATA[http://127.0.0.1:$port/files/update.bin]]></FROM>
  <NAME><![CDATA[Обновление]]></NAME>
</TASK>
TASK
  status=0
  (cd "$work" && timeout 120 "$wine" "${installed_windows}downloader.exe") || status=$?
  ((status == 0)) || Fail "the installed downloader ends with $status"
  cmp -s "$work/served/update.bin" "$installed/Загрузки/update.bin" ||
    Fail "the installed downloader did not download update.bin into Загрузки"
  [[ ! -e $installed/orders/a.xml ]] && grep -q 'cname="DONE"' "$installed/orders/a.xml.rep" ||
    Fail "the task is not done: $(cat "$installed/orders/a.xml.rep" 2> /dev/null)"
else
  Fail "no DISPLAY: the installed downloader cannot be started (run under xvfb-run)"
fi

# A run log beside the installed programs.
echo '["fs_log", "Запись после установки"]' |
  (cd "$work" && "$wine" "${installed_windows}kestrane-bridge.exe" > /dev/null)
cat "$installed"/Log/*.log 2> /dev/null | iconv -f WINDOWS-1251 -t UTF-8 |
  grep -q "Запись после установки" || Fail "the installed bridge wrote no run log in Log\\"

# --- The uninstaller ---
# It runs from a copy of itself and returns at once; it deletes itself last.
(cd "$work" && "$wine" "${installed_windows}uninstall.exe" /S) || Fail "uninstall.exe /S failed"
WaitFor test ! -e "$installed/uninstall.exe" || Fail "the uninstaller did not finish within a minute"
(cd "$installed" && find . -mindepth 1 | sed 's|^\./||' | sort) > "$work/kept"
ls "$installed"/Log/*.log > /dev/null 2>&1 || Fail "the uninstaller removed the run log"
{
  echo Log
  (cd "$installed" && ls Log/*.log)
  printf '%s\n' orders orders/a.xml.rep Загрузки Загрузки/update.bin
} | sort > "$work/expected-kept"
diff -u "$work/expected-kept" "$work/kept" > "$work/kept.diff" ||
  { Fail "after the uninstall the folder holds other than the user's files:"; cat "$work/kept.diff" >&2; }
[[ ! -e $shortcut && ! -e $center_shortcut ]] || Fail "the uninstaller left a Start-menu entry"
if "$wine" reg query "$uninstall_key" > /dev/null 2>&1; then
  Fail "the uninstaller left its entry in the list of apps"
fi

((failures == 0)) || exit 1
echo "PASS: $(basename "$zip_file") and $setup_name"
