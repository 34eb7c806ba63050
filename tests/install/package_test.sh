#!/usr/bin/env bash
# Builds the packages with scripts/package.sh and checks them as Debian's tools and a user see
# them: lintian finds no error, the menu entry and the AppStream metadata validate, the .deb
# holds exactly the expected files and depends on run-time library packages only, and the
# portable folder runs from a scratch location (on the display the test is given).
#
#   package_test.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
kestrane_pid=
Cleanup() {
  if [[ -n $kestrane_pid ]]; then
    kill "$kestrane_pid" 2> /dev/null || true
    wait "$kestrane_pid" 2> /dev/null || true
  fi
  rm -rf "$work"
}
trap Cleanup EXIT
failures=0
Fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

BUILD_DIR=$build_dir bash scripts/package.sh > "$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
deb=$build_dir/packages/kestrane_${version}_$(dpkg --print-architecture).deb
tarball=$build_dir/packages/kestrane-$version-linux-$(uname -m).tar.gz
[[ -f $deb && -f $tarball ]] || { echo "FAIL: package.sh wrote no $deb or $tarball" >&2; exit 1; }

# lintian: warnings are allowed, errors are not.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1; then
  Fail "lintian reports errors:"
  grep '^E:' "$work/lintian.log" >&2 || cat "$work/lintian.log" >&2
fi

# The files, as an install lays them out (the commands are links into the program folder).
dpkg-deb -x "$deb" "$work/deb"
(cd "$work/deb" && find . -mindepth 1 \( -type f -o -type l \) -printf '%p %y %l\n' | sort) \
  > "$work/files"
app_id=$(sed -n 's/^KESTRANE_APP_ID:STRING=//p' "$build_dir/CMakeCache.txt")
{
  for size in 16 22 24 32 48 64 128 256 512; do
    echo "./usr/share/icons/hicolor/${size}x$size/apps/kestrane.png f "
  done
  cat << FILES
./usr/bin/kestrane l ../lib/kestrane/kestrane
./usr/bin/kestrane-bridge l ../lib/kestrane/kestrane-bridge
./usr/lib/kestrane/downloader f 
./usr/lib/kestrane/interface/content.css f 
./usr/lib/kestrane/interface/content.htm f 
./usr/lib/kestrane/interface/content.js f 
./usr/lib/kestrane/interface/dialog.htm f 
./usr/lib/kestrane/interface/dialog.js f 
./usr/lib/kestrane/interface/form.htm f 
./usr/lib/kestrane/interface/form.js f 
./usr/lib/kestrane/interface/kestrane.d.ts f 
./usr/lib/kestrane/interface/window.css f 
./usr/lib/kestrane/kestrane f 
./usr/lib/kestrane/kestrane-bridge f 
./usr/lib/kestrane/kestrane-webext/libkestrane-webext.so f 
./usr/share/applications/kestrane.desktop f 
./usr/share/doc/kestrane/changelog.gz f 
./usr/share/doc/kestrane/copyright f 
./usr/share/man/man1/kestrane-bridge.1.gz f 
./usr/share/man/man1/kestrane.1.gz f 
./usr/share/icons/hicolor/scalable/apps/kestrane.svg f 
./usr/share/metainfo/$app_id.metainfo.xml f 
FILES
} | sort > "$work/expected"
diff -u "$work/expected" "$work/files" > "$work/files.diff" ||
  { Fail "the .deb's files differ from the expected list:"; cat "$work/files.diff" >&2; }

desktop-file-validate "$work/deb/usr/share/applications/kestrane.desktop" ||
  Fail "desktop-file-validate refuses kestrane.desktop"
appstreamcli validate --no-net "$work/deb/usr/share/metainfo/$app_id.metainfo.xml" \
  > "$work/appstream.log" 2>&1 ||
  { Fail "appstreamcli refuses the metainfo:"; cat "$work/appstream.log" >&2; }
# The menu and the window show one picture: the 48-pixel menu icon is what the window draws.
[[ $(identify -format '%w %h' "$work/deb/usr/share/icons/hicolor/48x48/apps/kestrane.png") == "48 48" ]] ||
  Fail "the 48-pixel icon is not 48 × 48"

# Depends: computed from the binaries, so it names the libraries they link, and no -dev package;
# and the programs of the pages' sandbox.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4 libssl3 zlib1g \
               bubblewrap xdg-dbus-proxy; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] ||
    Fail "Depends lacks $library: $depends"
done
if grep -q -- '-dev\b' <<< "$depends"; then
  Fail "Depends names a -dev package: $depends"
fi

# The portable folder, unpacked under a name with a space and Cyrillic letters, runs as it is:
# its own folder is the program folder, written beside the programs.
scratch="$work/Мои программы"
mkdir -p "$scratch"
tar -xzf "$tarball" -C "$scratch"
portable="$scratch/kestrane-$version"
[[ -f $portable/README.txt ]] && grep -q "sudo apt install .*libwebkit2gtk-4.1-0" "$portable/README.txt" ||
  Fail "the portable folder's README does not name the run-time packages"
[[ $("$portable/kestrane-bridge" --version) == "kestrane-bridge $version" ]] ||
  Fail "kestrane-bridge --version does not print $version"
root=$(echo '["fs_setRoot", ""]' | "$portable/kestrane-bridge")
[[ $root == "{\"result\":\"$portable/\"}" ]] || Fail "the portable bridge's root is $root"
# The README's menu entry for the current user validates too.
(cd "$portable" && sed -e "s|^Exec=.*|Exec=\"$PWD/kestrane\"|" -e "\$aPath=$PWD" menu/kestrane.desktop) \
  > "$work/user-menu.desktop"
desktop-file-validate "$work/user-menu.desktop" || Fail "the README's menu entry does not validate"
if [[ -n ${DISPLAY:-} ]]; then
  (cd "$work" && exec "$portable/kestrane" > "$work/kestrane.log" 2>&1) &
  kestrane_pid=$!
  # The default page logs its opening into Log/ beside the program.
  deadline=$((SECONDS + 60))
  until cat "$portable"/Log/*.log 2> /dev/null | iconv -f WINDOWS-1251 -t UTF-8 |
        grep -q "Страница открыта"; do
    if ((SECONDS >= deadline)); then
      Fail "the portable kestrane's page did not log its opening in $portable/Log/"
      cat "$work/kestrane.log" >&2
      break
    fi
    sleep 0.2
  done
else
  Fail "no DISPLAY: the portable kestrane cannot be started (run under xvfb-run)"
fi

((failures == 0)) || exit 1
echo "PASS: $(basename "$deb") and $(basename "$tarball")"
