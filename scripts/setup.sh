#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run, test, fuzz, benchmark and
# package; `setup.sh windows` those of the Windows build and its tests under Wine instead.
# Quick when everything is already there: apt is not called at all then.
set -euo pipefail

windows_packages=(
  # the cross toolchain (-posix: GCC 12's -win32 flavour has no std::thread), windres, zlib
  cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  libz-mingw-w64-dev
  # built from their sources or headers for the target
  googletest nlohmann-json3-dev
  # the tests: Wine, a display for the downloader's window, the local HTTP server
  wine64 xvfb xauth python3 openssl imagemagick x11-utils
  # what Wine only recommends but the tests need: TLS for WinHTTP, fonts and the X11 driver's
  # libraries for the downloader's window
  libgnutls30 fonts-wine libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1
  libxfixes3
  # the Windows packages
  nsis zip unzip
)

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  # libraries
  libgtest-dev libgmock-dev nlohmann-json3-dev zlib1g-dev libcurl4-openssl-dev
  libssl-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  # run time: WebKit's sandbox for the pages' processes
  bubblewrap xdg-dbus-proxy
  # tests: a display, a window manager, input, screenshots, servers and independent tools
  xvfb xauth xdotool xclip openbox x11-utils imagemagick python3 unzip zip openssl curl ca-certificates
  # a Wayland compositor with no screen, for the pages under Wayland
  weston
  # peak memory of a child process (/usr/bin/time -v)
  time
  # packages (scripts/package.sh) and their checks
  dpkg-dev lintian desktop-file-utils appstream
  # the page checks' tools (scripts/check-pages.sh) run on Node; npm installs them below
  nodejs
)

if [[ "${1:-}" == windows ]]; then
  packages=("${windows_packages[@]}")
else
  # Debian's npm, unless a Node of another origin brings its own.
  command -v npm > /dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page checks (acorn, TypeScript, ESLint with eslint-plugin-compat, doiuse) from npm, at the
# versions package-lock.json pins; again only when the lock differs from the one last installed.
if [[ "${1:-}" != windows ]]; then
  cd "$(dirname "$0")/.."
  if ! cmp -s package-lock.json node_modules/.installed-lock.json; then
    echo "setup: installing the page checks from npm"
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json node_modules/.installed-lock.json
  fi
fi
