#!/usr/bin/env bash
# Builds the programs and writes the packages to build/packages/:
#   kestrane_<version>_<arch>.deb                 installs under /usr (programs in /usr/lib/kestrane)
#   kestrane-<version>-linux-<machine>.tar.gz    the portable folder: unpack anywhere, run ./kestrane
# Extra arguments go to CMake's configure step, e.g. -DKESTRANE_INTERFACE_DIR=/path/to/pages to
# ship a vendor's pages in place of the default ones. KESTRANE_MAINTAINER sets the package's
# maintainer ("Name <address>").
set -euo pipefail
trap 'echo "package: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
repo=$(pwd)
bash scripts/setup.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@" > /dev/null
cmake --build "$build_dir" --target kestrane_programs
build_dir=$(cd "$build_dir" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
machine=$(uname -m)
maintainer=${KESTRANE_MAINTAINER:-Kestrane developers <kestrane@example.org>}
out=$build_dir/packages
mkdir -p "$out"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# Fills the @NAME@ fields of a template from the variables given as NAME=value arguments.
Fill() {
  local template=$1 text
  shift
  text=$(< "$template")
  for field in "$@"; do
    text=${text//@${field%%=*}@/${field#*=}}
  done
  printf '%s\n' "$text"
}

# --- The Debian package ---
root=$stage/deb
DESTDIR=$root cmake --install "$build_dir" --prefix /usr --strip > /dev/null
doc=$root/usr/share/doc/kestrane
install -d "$doc"
Fill packaging/debian/copyright MAINTAINER="$maintainer" YEAR="$(date -u +%Y)" > "$doc/copyright"
Fill packaging/debian/changelog.in VERSION="$version" MAINTAINER="$maintainer" \
  DATE="$(date -u -R)" | gzip -9n > "$doc/changelog.gz"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod go-w {} +
chmod 644 "$root"/usr/lib/kestrane/kestrane-webext/*.so "$doc"/*

# The run-time dependencies, from the libraries the binaries are linked with: exactly the
# library packages, never a -dev one.
binaries=("$root"/usr/lib/kestrane/{kestrane,downloader,kestrane-bridge}
          "$root"/usr/lib/kestrane/kestrane-webext/libkestrane-webext.so)
mkdir -p "$stage/shlibs/debian"
printf 'Source: kestrane\n\nPackage: kestrane\nArchitecture: any\n' > "$stage/shlibs/debian/control"
depends=$(cd "$stage/shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2> "$stage/shlibdeps.log" |
          sed -n 's/^shlibs:Depends=//p') || { cat "$stage/shlibdeps.log" >&2; exit 1; }
# The libraries the programs open themselves (dlopen) are no link of theirs, so dpkg-shlibdeps
# cannot see them: each adds its package with the version its shlibs entry asks for.
# libcurl.so.4: http/curl_library.cpp; libcrypto.so.3: platform/crypto_library.cpp.
for soname in libcurl.so.4 libcrypto.so.3; do
  # awk reads to the end: leaving early would end the writer with SIGPIPE, a failed pipeline.
  library=$(ldconfig -p | awk -v name="$soname" '$1 == name && /x86-64/ && !found { found = $NF }
    END { print found }')
  [[ -n $library ]] || { echo "package: $soname is not installed" >&2; exit 1; }
  owner=$(dpkg -S "$(readlink -f "$library")" | cut -d: -f1)
  entry=$(dpkg-query --control-show "$owner" shlibs | awk -v soname="$soname" '
    $1 ".so." $2 == soname && !found { $1 = ""; $2 = ""; sub(/^ +/, ""); found = $0 }
    END { print found }')
  depends+=", ${entry:-$owner}"
done
# The programs WebKit starts for the pages' sandbox (host/window/web_sandbox.h).
depends+=", bubblewrap, xdg-dbus-proxy"

mkdir -p "$root/DEBIAN"
Fill packaging/debian/control.in VERSION="$version" ARCH="$arch" MAINTAINER="$maintainer" \
  INSTALLED_SIZE="$(du -sk --exclude=DEBIAN "$root" | cut -f1)" DEPENDS="$depends" \
  > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
deb=$out/kestrane_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
echo "package: $deb"

# --- The portable folder ---
folder_name=kestrane-$version
portable=$stage/portable/$folder_name
DESTDIR=$stage/portable-install cmake --install "$build_dir" --prefix /usr --strip > /dev/null
mkdir -p "$(dirname "$portable")"
mv "$stage/portable-install/usr/lib/kestrane" "$portable"
mkdir "$portable/menu"
cp packaging/kestrane.desktop "$portable/menu/"
cp "$stage/portable-install/usr/share/icons/hicolor/256x256/apps/kestrane.png" "$portable/menu/"
# The package names alone, in the order dpkg-shlibdeps gave them.
packages=$(tr ',' '\n' <<< "$depends" | sed -E 's/\(.*\)//; s/\|.*//; s/^ +| +$//g' | grep -v '^$')
Fill packaging/portable-README.txt.in VERSION="$version" \
  PACKAGES="$(tr '\n' ' ' <<< "$packages" | sed 's/ $//')" > "$portable/README.txt"
tarball=$out/kestrane-$version-linux-$machine.tar.gz
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$stage/portable" -czf "$tarball" \
  "$folder_name"
echo "package: $tarball"
