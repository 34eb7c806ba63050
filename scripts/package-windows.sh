#!/usr/bin/env bash
# Cross-builds the Windows programs (scripts/build-windows.sh) and writes the Windows packages to
# build-windows/packages/:
#   kestrane-<version>-windows-x86_64.zip   the portable folder: unpack anywhere, run the programs
#   kestrane-<version>-setup.exe            installs for the current user, without administrator
#                                           rights, into %LOCALAPPDATA%\Programs\Kestrane, with
#                                           Start-menu entries for the control center and the
#                                           downloader and an uninstaller; /S installs silently
# Extra arguments go to CMake's configure step, e.g. -DKESTRANE_INTERFACE_DIR=/path/to/pages to
# ship a vendor's pages in place of the default ones. KESTRANE_MAINTAINER ("Name <address>")
# names the publisher the setup program and Windows' list of apps show.
set -euo pipefail
trap 'echo "package-windows: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
BUILD_TARGET=kestrane_programs bash scripts/build-windows.sh "$@"
build_dir=$(cd "${BUILD_DIR:-build-windows}" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
maintainer=${KESTRANE_MAINTAINER:-Kestrane developers <kestrane@example.org>}
publisher=${maintainer%% <*}
out=$build_dir/packages
mkdir -p "$out"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# Fills the @NAME@ fields of a template from the variables given as NAME=value arguments. The
# value is quoted in the replacement, so that an & in it stays an & (bash 5.2 would put the
# matched field there).
Fill() {
  local template=$1 text field
  shift
  text=$(< "$template")
  for field in "$@"; do
    text=${text//"@${field%%=*}@"/"${field#*=}"}
  done
  printf '%s\n' "$text"
}

# The program folder, as `cmake --install` lays it out (packaging/windows/CMakeLists.txt).
folder_name=kestrane-$version
program_folder=$stage/$folder_name
cmake --install "$build_dir" --prefix "$program_folder" --strip > /dev/null

# --- The setup program ---
# Each file by name, so that the uninstaller removes exactly what was installed: a vendor's
# pages are whatever their folder holds. NSIS reads $ as the start of a variable: $$ is one $.
NsisText() { sed 's/\$/$$/g' <<< "$1"; }
install_files=
uninstall_files=
while IFS= read -r -d '' folder; do
  relative=${folder#"$program_folder"}
  install_files+="  SetOutPath \"\$INSTDIR$(NsisText "${relative//\//\\}")\""$'\n'
  while IFS= read -r -d '' file; do
    install_files+="  File \"$(NsisText "$file")\""$'\n'
    relative_file=${file#"$program_folder/"}
    uninstall_files+="  Delete \"\$INSTDIR\\$(NsisText "${relative_file//\//\\}")\""$'\n'
  done < <(find "$folder" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
done < <(find "$program_folder" -type d -print0 | sort -z)
# The folders deepest first; RMDir removes one only when it is empty, so a folder where the user
# added files stays with them.
while IFS= read -r -d '' folder; do
  relative=${folder#"$program_folder/"}
  uninstall_files+="  RMDir \"\$INSTDIR\\$(NsisText "${relative//\//\\}")\""$'\n'
done < <(find "$program_folder" -mindepth 1 -type d -print0 | sort -rz)

# Windows' version resource has four numbers: 1.2.3 is 1.2.3.0.
IFS=. read -r -a numbers <<< "$version"
while ((${#numbers[@]} < 4)); do numbers+=(0); done
file_version=$(IFS=.; echo "${numbers[*]:0:4}")

setup=$out/kestrane-$version-setup.exe
rm -f "$setup"
Fill packaging/windows/kestrane.nsi.in VERSION="$version" FILE_VERSION="$file_version" \
  PUBLISHER="$(NsisText "$publisher")" OUT_FILE="$setup" \
  SIZE_KB="$(du -sk "$program_folder" | cut -f1)" \
  INSTALL_FILES="${install_files%$'\n'}" UNINSTALL_FILES="${uninstall_files%$'\n'}" \
  > "$stage/kestrane.nsi"
makensis -V2 -INPUTCHARSET UTF8 "$stage/kestrane.nsi" > "$stage/makensis.log" 2>&1 ||
  { cat "$stage/makensis.log" >&2; exit 1; }
echo "package-windows: $setup"

# --- The portable folder ---
# Line ends as Notepad has always shown them.
Fill packaging/windows/README.txt.in VERSION="$version" | sed 's/$/\r/' \
  > "$program_folder/README.txt"
zip_file=$out/kestrane-$version-windows-x86_64.zip
rm -f "$zip_file"
(cd "$stage" && find "$folder_name" -print0 | sort -z | xargs -0 zip -X -q "$zip_file")
echo "package-windows: $zip_file"
