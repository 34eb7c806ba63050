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

# Sets `system` to the system a file's code is written for, by its folder: "posix", "windows", or
# nothing for code that compiles for any system.
system_of() {
  system=""
  case "$1" in
    platform/windows/* | http/winhttp/* | */win32/* | host/automation/*) system=windows ;;
    platform/posix/* | http/curl/* | downloader/posix/* | */gtk/* | host/window/* | \
      host/webext/* | host/pickers/* | host/transport/*) system=posix ;;
  esac
}

# A backend's own headers: neutral code never includes them, another system's code neither. A
# folder of the same system (the HTTP client's, the downloader's window) may use its system's
# helpers, but the handles inside the platform's objects stay the platform's.
for layer in "${layers[@]}"; do
  while IFS=: read -r file _ included; do
    backend=${included#platform/}
    backend=${backend%%/*}
    header=${included#platform/"$backend"/}
    [[ "$file" == platform/"$backend"/* ]] && continue
    system_of "$file"
    if [[ -z "$system" ]]; then
      echo "$file includes $included: neutral code reaches into the $backend backend"
      status=1
    elif [[ "$system" != "$backend" ]]; then
      echo "$file includes $included: $system code reaches into the $backend backend"
      status=1
    elif [[ "$header" == *handle*.h || "$header" == descriptor.h ]]; then
      echo "$file includes $included: the handles inside the platform's objects are the backend's"
      status=1
    fi
  done < <(grep -rnoE '^#include "platform/(posix|windows)/[^"]+"' --include='*.h' \
             --include='*.cpp' "$layer" | sed -E 's/#include "([^"]+)"/\1/')
done

# Each neutral platform header is kept by both systems: by a backend file of the same name on
# each, or by a file of logic they share beside it (or by itself, header only). One backend
# alone means the other system's build promises what it does not have.
for header in platform/*.h; do
  topic=$(basename "$header" .h)
  [[ -e platform/$topic.cpp ]] && continue
  posix=no windows=no
  [[ -e platform/posix/$topic.cpp ]] && posix=yes
  [[ -e platform/windows/$topic.cpp ]] && windows=yes
  if [[ "$posix" != "$windows" ]]; then
    echo "$header has a backend on one system only: give the other its file, or move the" \
      "header to that system's folder"
    status=1
  fi
done

# Every file call goes through the system-call table (sys:: in platform/*/system_calls.h), where
# a test can fail it: a call of one of the table's functions by its bare or global name, in a
# file that includes the system's headers, bypasses it. So do the C library's own file calls. A
# call that must not meet the table says why in a comment that holds "not through sys::", which
# covers the lines below it up to the next empty line (a forked child before exec, say, where
# only the bare call is safe, or a handle that is no file's).
table_calls=$(grep -hoE '^inline [A-Za-z_:<> *]+ [A-Za-z0-9_]+\(' platform/*/system_calls.h |
                sed -E 's/.* ([A-Za-z0-9_]+)\($/\1/' | grep -v '^Win32ErrorOfErrno$' | sort -u |
                paste -sd'|')
system_headers='^#include <(windows\.h|unistd\.h|fcntl\.h|sys/[a-z]+\.h|dirent\.h)>'
files_with_system_headers=()
for layer in "${layers[@]}"; do
  while IFS= read -r file; do
    [[ "$file" == platform/*/system_calls.h ]] || files_with_system_headers+=("$file")
  done < <(grep -rlE "$system_headers" --include='*.h' --include='*.cpp' "$layer" || true)
done
if [[ ${#files_with_system_headers[@]} -gt 0 ]] &&
  TABLE_CALLS=$table_calls perl -ne '
    BEGIN { $calls = $ENV{TABLE_CALLS}; }
    $exempt = 1 if /not through sys::/i;
    $exempt = 0 if /^\s*$/;
    s{//.*}{};
    s{"(?:[^"\\]|\\.)*"}{""}g;
    while (/(?<![\w.])((?:\w+)?::)?\b($calls)\s*\(/g) {
      my ($qualifier, $call, $before) = ($1, $2, substr($_, 0, $-[0]));
      $before =~ s/\s+$//;
      my $raw = defined $qualifier ? $qualifier ne "sys::"
              : $before eq "" || $before =~ /(?:[(=!,{;?|&+\[]|(?<!:):|\breturn)$/;
      print "$ARGV:$.: $call called outside the system-call table (sys::)\n"
        if $raw && !$exempt;
    }
    if (eof) { close ARGV; $exempt = 0; }' "${files_with_system_headers[@]}" | grep .; then
  status=1
fi
for layer in "${layers[@]}"; do
  if grep -rnE '(std::|\b)(fopen|_wfopen|freopen|tmpfile)\s*\(|std::(remove|rename)\s*\(' \
       --include='*.h' --include='*.cpp' "$layer"; then
    echo "(the C library's file calls above bypass the system-call table)"
    status=1
  fi
done
exit $status
