#!/usr/bin/env bash
# Checks that every project include points down a layer, as the README's layout says, and that
# the system's own headers (POSIX, GLib, GTK, WebKit, libcurl, libcrypto, Win32) appear only in the
# folders that hold one system's code: prints each include that breaks a rule and fails when
# there is one. Inside host/ each folder is a layer of its own.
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
    host/page_calls) echo "host/page_calls $below_host" ;;
    host/automation) echo "host/automation host/page_calls host/bridge host/protocol $below_host" ;;
    host/window) echo "host/window host/transport host/pickers host/page_calls host/automation host/bridge host/protocol $below_host" ;;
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
# Sets `kind` to the family of a system header, or to nothing for a header of the language, the C library or a
# library that both systems build alike (zlib, nlohmann/json).
family() {
  kind=""
  case "$1" in
    unistd.h | fcntl.h | sys/* | dirent.h | iconv.h | dlfcn.h | poll.h | pthread.h | spawn.h | \
      netinet/* | arpa/* | netdb.h | linux/* | termios.h | pwd.h | grp.h | sched.h | \
      semaphore.h | syslog.h | glob.h | fnmatch.h | libgen.h | strings.h | utime.h)
      kind=posix ;;
    glib.h | glib-unix.h | glib/* | glib-object.h | gobject/* | gio/* | gmodule.h) kind=glib ;;
    gtk/* | gdk/* | gdk-pixbuf/* | cairo.h | cairo-*.h | pango/* | atk/* | X11/*) kind=gtk ;;
    webkit2/* | webkit/* | jsc/* | JavaScriptCore/*) kind=webkit ;;
    curl/*) kind=curl ;;
    openssl/*) kind=crypto ;;
    windows.h | winioctl.h | aclapi.h | sddl.h | shlobj.h | knownfolders.h | bcrypt.h | \
      winhttp.h | commctrl.h | shellapi.h | io.h | unknwn.h | objbase.h | ole2.h | oaidl.h | \
      oleauto.h | ocidl.h | activscp.h | exdisp.h | mshtml.h | mshtmhst.h | mshtmdid.h | \
      commdlg.h) kind=win32 ;;
  esac
}

# Sets `families` to those a file may include, by the folder it lies in. Tests and benchmarks
# are left out: they drive the real system (child processes, pipes, fifos, other users, rlimits)
# and run where their system does.
families_allowed() {
  families=""
  case "$1" in
    platform/posix/*) families="posix glib crypto" ;;
    # The Windows backends: the platform layer, the HTTP client, the downloader's window. The
    # C run time's <fcntl.h> (_O_BINARY for the standard streams) has POSIX's name.
    platform/windows/*) families="win32 posix" ;;
    http/winhttp/*) families="win32" ;;
    # The automation object and the calls into page script are COM through and through.
    host/automation/*) families="win32" ;;
    # The C run time's <fcntl.h> again: the downloader's standard error is binary.
    downloader/win32/*) families="win32 posix" ;;
    http/curl/*) families="curl" ;;
    # The toolkit's windows are one system's code through and through: Win32's and COM's in
    # their own folder, GTK's and WebKit's elsewhere.
    host/window/win32/*) families="win32" ;;
    host/window/*) families="posix gtk glib webkit" ;;
    host/webext/*) families="posix glib webkit" ;;
    host/pickers/* | */gtk/*) families="posix gtk glib" ;;
    # The menu icon is drawn at build time, on Linux alone.
    packaging/*) families="gtk" ;;
  esac
}

for layer in "${layers[@]}"; do
  while IFS=: read -r file _ header; do
    family "$header"
    [[ -z "$kind" ]] && continue
    families_allowed "$file"
    if [[ " $families " != *" $kind "* ]]; then
      echo "$file includes <$header>: $kind headers belong in that system's own folders"
      status=1
    fi
  done < <(grep -rnoE '^#include <[^>]+>' --include='*.h' --include='*.cpp' --include='*.c' \
             "$layer" | sed -E 's/#include <([^>]+)>/\1/')
done
exit $status
