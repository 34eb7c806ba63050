#!/usr/bin/env bash
# The installed control center as a user who is not root runs it: installs the build into a
# temporary prefix with `cmake --install`, makes the prefix read-only, and starts
# <prefix>/bin/kestrane on an X server of the test's own. A probe page (put in place of the
# default page, as a vendor's pages are) reports what the page sees.
#
#   installed_program_test.sh BUILD_DIR
#
# Run as root it drops to the user `nobody` (root may write anywhere, so only another user shows
# the read-only rule); run as another user it is that user. Exit 77 (skipped) only when root has
# no `nobody` to become.
set -euo pipefail
build_dir=$(cd "${1:?usage: installed_program_test.sh BUILD_DIR}" && pwd)

# Runs a command as the user the program runs as, in place of the calling (background) shell, so
# that the process id the test keeps is the command's own.
As() { exec "$@"; }
if (($(id -u) == 0)); then
  if ! id nobody > /dev/null 2>&1; then
    echo "SKIP: running as root and there is no user 'nobody' to run the program as"
    exit 77
  fi
  As() { exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
fi

work=$(mktemp -d)
chmod 755 "$work"
children=()
Cleanup() {
  local pid
  for pid in "${children[@]}"; do
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  chmod -R u+w "$work" 2> /dev/null || true
  rm -rf "$work"
}
trap Cleanup EXIT
[[ -n ${KEEP_WORK:-} ]] && trap - EXIT
Fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [[ -s $log ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}
# Waits up to 30 seconds for a condition given as a command.
WaitFor() {
  local deadline=$((SECONDS + 30))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" > "$work/install.log"
installed=$prefix/lib/kestrane

# The probe: where fs_setRoot("") leads, a log line, and a downloader started with no argument
# on a task in orders/ beside the program (its address refuses connections, so the task ends
# with an error report written beside it).
cat > "$installed/interface/content.htm" << 'PAGE'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>probe</title></head><body><script>
var x = window.external;
var root = x.fs_setRoot("");
x.fs_log("probe: logged from the page");
x.fs_create("orders");
x.fs_write(root + "orders/task.xml", '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<TASK guid="probe">\n  <TO><![CDATA[' + root + ']]></TO>\n' +
  '  <FROM><![CDATA[http://127.0.0.1:1/file.bin]]></FROM>\n  <NAME><![CDATA[probe]]></NAME>\n</TASK>\n');
x.fs_write(root + "probe-root.txt", root);
x.fs_write(root + "probe-exec.txt", String(x.fs_exec("downloader")));
</script></body></html>
PAGE
chmod -R a-w "$prefix"

home=$work/home
runtime=$work/runtime
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
if (($(id -u) == 0)); then
  chown "nobody:$(id -g nobody)" "$home" "$runtime"
fi
per_user=$home/.local/share/kestrane

# An X server as the same user, on a free display it names itself.
As Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
children+=($!)
WaitFor test -s "$work/display" || Fail "Xvfb did not start"
display=:$(head -n 1 "$work/display")

# Without the pages' sandbox kestrane would not start.
StartKestrane() {
  local log=$1
  As env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" DISPLAY="$display" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 KESTRANE_REQUIRE_SANDBOX=1 "$prefix/bin/kestrane" > "$log" 2>&1 &
  kestrane_pid=$!
  children+=($kestrane_pid)
}
# WebKit's page processes below kestrane.
WebProcesses() {
  local stat process parent
  for stat in /proc/[0-9]*/stat; do
    process=${stat#/proc/}
    process=${process%/stat}
    [[ $(cat "/proc/$process/comm" 2> /dev/null) == WebKitWebProces ]] || continue
    parent=$process
    while ((parent > 1)); do
      parent=$(sed 's/.*) //' "/proc/$parent/stat" 2> /dev/null | cut -d' ' -f2) || break
      [[ -n $parent ]] || break
      ((parent == kestrane_pid)) && { echo "$process"; break; }
    done
  done
}
StopKestrane() {
  kill "$kestrane_pid" 2> /dev/null || true
  wait "$kestrane_pid" 2> /dev/null || true
}

# First start: the per-user folder appears, private, with its links.
echo "the user's own" > "$home/secret.txt"
StartKestrane "$work/first.log"
WaitFor test -s "$per_user/probe-exec.txt" || Fail "the page did not run in the per-user folder"
# The page ran in WebKit's sandbox: a mount namespace of its own, in which the per-user folder
# and the installed pages its link leads to are there, and the rest of the home folder is not.
pages=$(WebProcesses)
[[ -n $pages ]] || Fail "no web process below kestrane"
for page in $pages; do
  [[ $(readlink "/proc/$page/ns/mnt") != "$(readlink "/proc/$kestrane_pid/ns/mnt")" ]] ||
    Fail "the page's process shares kestrane's mount namespace"
  [[ -f /proc/$page/root$per_user/probe-root.txt && -f /proc/$page/root$installed/interface/content.htm ]] ||
    Fail "the page's process does not see the per-user folder and the installed pages"
  [[ ! -e /proc/$page/root$home/secret.txt ]] || Fail "the page's process sees the home folder"
done
[[ $(stat -c %a "$per_user") == 700 ]] || Fail "the per-user folder's mode is $(stat -c %a "$per_user")"
for entry in kestrane downloader kestrane-bridge kestrane-webext interface; do
  [[ $(readlink "$per_user/$entry") == "$installed/$entry" ]] ||
    Fail "$entry is no link to the installed $entry"
done
[[ $(cat "$per_user/probe-root.txt") == "$per_user/" ]] ||
  Fail "fs_setRoot(\"\") gave $(cat "$per_user/probe-root.txt"), not the per-user folder"
grep -q "probe: logged from the page" "$per_user"/Log/*.log || Fail "fs_log did not reach Log/"
[[ $(cat "$per_user/probe-exec.txt") == 1 ]] || Fail "fs_exec(\"downloader\") failed"
WaitFor test -s "$per_user/orders/task.xml.rep" ||
  Fail "the downloader started by the page did not work on orders/ in the per-user folder"
grep -q 'cname="ERROR"' "$per_user/orders/task.xml.rep" || Fail "unexpected report"
StopKestrane
[[ ! -s $work/first.log ]] || grep -v -q "read-only" "$work/first.log" ||
  Fail "kestrane warned although the per-user folder could be made"
ls "$installed" | grep -q -v -E '^(kestrane|downloader|kestrane-bridge|kestrane-webext|interface)$' &&
  Fail "something was written into the installed program folder"

# Second start: the folder and what is in it are reused; a file the user put where a link
# belongs stays, and a link into an old install location is followed to this one.
inode=$(stat -c %i "$per_user")
rm "$per_user/probe-root.txt" "$per_user/probe-exec.txt" "$per_user/kestrane-bridge"
echo "mine" > "$per_user/kestrane-bridge"
ln -sfn /nonexistent/old-install/downloader "$per_user/downloader"
if (($(id -u) == 0)); then
  chown -h "nobody:$(id -g nobody)" "$per_user/kestrane-bridge" "$per_user/downloader"
fi
StartKestrane "$work/second.log"
WaitFor test -s "$per_user/probe-exec.txt" || Fail "the second start's page did not run"
[[ $(stat -c %i "$per_user") == "$inode" ]] || Fail "the second start made a new folder"
[[ $(cat "$per_user/probe-root.txt") == "$per_user/" ]] || Fail "the second start's root differs"
[[ -f $per_user/kestrane-bridge && ! -L $per_user/kestrane-bridge &&
   $(cat "$per_user/kestrane-bridge") == mine ]] || Fail "the user's own file was replaced"
[[ $(readlink "$per_user/downloader") == "$installed/downloader" ]] ||
  Fail "the stale downloader link was not re-pointed"
StopKestrane
echo "PASS: the installed kestrane ran from $per_user"
