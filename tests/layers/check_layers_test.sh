#!/usr/bin/env bash
# scripts/check-layers.sh against violations planted in a copy of the tree: each one must fail
# the check with its own line, and what a system's own folders may do must stay allowed. The
# lines the tree gives by itself are left aside, so the test speaks of the planted files alone.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/check-layers-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree"
(cd "$source_dir" && cp -r scripts platform zip http common core files exchange downloader \
  packaging host "$work/tree/")
(cd "$work/tree" && bash scripts/check-layers.sh > "$work/before" || true)

# plant FILE TEXT: writes TEXT (with printf's escapes) into FILE of the copy.
plant() {
  mkdir -p "$(dirname "$work/tree/$1")"
  printf "$2\n" > "$work/tree/$1"
}
# Each violation, with the line it must add.
violations=()
violation() {
  plant "$1" "$2"
  violations+=("$3")
}

# A backend's headers: not from neutral code, not from the other system's code, and its handles
# not even from its own system's other folders.
violation files/planted_a.cpp '#include "platform/posix/descriptor.h"' \
  'files/planted_a.cpp includes platform/posix/descriptor.h: neutral code reaches into the posix backend'
violation platform/planted_b.h '#include "platform/windows/utf16_text.h"' \
  'platform/planted_b.h includes platform/windows/utf16_text.h: neutral code reaches into the windows backend'
violation http/winhttp/planted_c.cpp '#include "platform/posix/unix_socket.h"' \
  'http/winhttp/planted_c.cpp includes platform/posix/unix_socket.h: windows code reaches into the posix backend'
violation platform/windows/planted_d.cpp '#include "platform/posix/system_calls.h"' \
  'platform/windows/planted_d.cpp includes platform/posix/system_calls.h: windows code reaches into the posix backend'
violation downloader/win32/planted_e.cpp '#include "platform/windows/file_handle.h"' \
  "downloader/win32/planted_e.cpp includes platform/windows/file_handle.h: the handles inside the platform's objects are the backend's"
violation host/transport/planted_f.cpp '#include "platform/posix/socket_handle.h"' \
  "host/transport/planted_f.cpp includes platform/posix/socket_handle.h: the handles inside the platform's objects are the backend's"

# A neutral header that one system alone keeps.
plant platform/planted_g.h '#pragma once'
violation platform/posix/planted_g.cpp '#include "platform/planted_g.h"' \
  'platform/planted_g.h has a backend on one system only'
plant platform/planted_h.h '#pragma once'
violation platform/windows/planted_h.cpp '#include "platform/planted_h.h"' \
  'platform/planted_h.h has a backend on one system only'

# Raw file calls: by a name of the table, bare or global, or the C library's.
violation platform/windows/planted_i.cpp '#include <windows.h>\nvoid F() { DeleteFileW(L"x"); }' \
  'platform/windows/planted_i.cpp:2: DeleteFileW called outside the system-call table'
violation platform/posix/planted_j.cpp '#include <unistd.h>\nint F() { return ::open("x", 0); }' \
  'platform/posix/planted_j.cpp:2: open called outside the system-call table'
violation files/planted_k.cpp \
  '#include <sys/stat.h>\nbool F(struct stat& s) {\n  return stat("x", &s) == 0;\n}' \
  'files/planted_k.cpp:3: stat called outside the system-call table'
violation platform/posix/planted_s.cpp \
  '#include <unistd.h>\n// Not through sys::: this reason ends at the empty line.\n\nvoid F() { (void)!write(2, "x", 1); }' \
  'platform/posix/planted_s.cpp:4: write called outside the system-call table'
violation exchange/planted_l.cpp 'void F() { std::remove("x"); }' \
  'exchange/planted_l.cpp:1:void F() { std::remove("x"); }'

# Allowed: a system's helpers from a folder of the same system, a topic both systems keep (by a
# backend each, or by shared logic), calls through the table, the names in comments, strings,
# members and declarations, and a bare call that says why it must be one.
allowed=(http/winhttp/planted_m.cpp host/transport/planted_n.cpp platform/planted_o.h
         platform/planted_p.h platform/windows/planted_q.cpp platform/posix/planted_r.cpp)
plant http/winhttp/planted_m.cpp '#include "platform/windows/utf16_text.h"'
plant host/transport/planted_n.cpp '#include "platform/posix/unix_socket.h"'
plant platform/planted_o.h '#pragma once'
plant platform/posix/planted_o.cpp '#include "platform/planted_o.h"'
plant platform/windows/planted_o.cpp '#include "platform/planted_o.h"'
plant platform/planted_p.h '#pragma once'
plant platform/planted_p.cpp '#include "platform/planted_p.h"'
plant platform/posix/planted_p.cpp '#include "platform/planted_p.h"'
plant platform/windows/planted_q.cpp '#include <windows.h>\n// DeleteFileW(x) in a comment
void F(CFile& f) {\n  sys::DeleteFileW(L"x");\n  f.ReadFile();\n  auto s = "CreateFileW(";
  CSearch open(search);\n}'
plant platform/posix/planted_r.cpp '#include <unistd.h>\nvoid F() {
  // Not through sys::: a forked child before exec.\n  (void)!write(2, "x", 1);\n}'

status=0
(cd "$work/tree" && bash scripts/check-layers.sh > "$work/after") || status=$?
added=$(diff "$work/before" "$work/after" | sed -n 's/^> //p' || true)
failures=0
if [[ $status -eq 0 ]]; then
  echo "FAILED: the check passed a tree with planted violations"
  failures=1
fi
for expected in "${violations[@]}"; do
  if ! grep -qF -- "$expected" <<< "$added"; then
    echo "FAILED: no line says: $expected"
    failures=$((failures + 1))
  fi
done
for file in "${allowed[@]}"; do
  if grep -F -- "${file%.*}" <<< "$added"; then
    echo "FAILED: the check refuses $file, which is allowed"
    failures=$((failures + 1))
  fi
done
if [[ $failures -ne 0 ]]; then
  echo "what the check added for the planted files:"
  echo "$added"
  exit 1
fi
echo "each of ${#violations[@]} planted violations failed the check; ${#allowed[@]} allowed files passed"
