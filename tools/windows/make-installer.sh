#!/usr/bin/env bash
# Makes velmor-<version>-setup.exe in OUTPUT_DIR from a staged package folder:
# everything in the folder is installed, and the uninstaller removes exactly
# those files, by a list made here from the same folder.
# Usage: make-installer.sh STAGE_DIR VERSION OUTPUT_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"

stage="$(realpath "$1")"
version="$2"
output_dir="$(realpath "$3")"
command -v makensis > /dev/null || { echo "makensis not found (tools/windows/install-deps.sh installs it)" >&2; exit 1; }
[ -f "$stage/velmor.exe" ] || { echo "$stage holds no velmor.exe" >&2; exit 1; }

lists="$(mktemp -d -t velmor-installer.XXXXXX)"
trap 'rm -rf "$lists"' EXIT

files="$(cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort)"
folders="$(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r)"
if (cd "$stage" && find . ! -type f ! -type d | grep -q .); then
    echo "$stage holds something other than files and folders" >&2
    exit 1
fi
# The names go into NSIS strings, where $, quotes and backslashes mean something;
# a package holds none of those, so anything beyond plain names is refused.
unusual="$(grep -vE '^[A-Za-z0-9._+ -]+(/[A-Za-z0-9._+ -]+)*$' <<< "$files" || true)"
if [ -n "$unusual" ]; then
    printf 'cannot put these names into the installer:\n%s\n' "$unusual" >&2
    exit 1
fi
windows_name() {
    printf '%s' "${1//\//\\}"
}

{
    previous=""
    while IFS= read -r file; do
        folder="$(dirname "$file")"
        if [ "$folder" != "$previous" ]; then
            if [ "$folder" = . ]; then
                echo 'SetOutPath "$INSTDIR"'
            else
                echo "SetOutPath \"\$INSTDIR\\$(windows_name "$folder")\""
            fi
            previous="$folder"
        fi
        echo "File \"$file\""
    done <<< "$files"
} > "$lists/install.nsh"

{
    while IFS= read -r file; do
        echo "!insertmacro RemoveInstalledFile \"$(windows_name "$file")\""
    done <<< "$files"
    # Deepest first, so a folder is empty by the time it is removed.
    if [ -n "$folders" ]; then
        while IFS= read -r folder; do
            echo "!insertmacro RemoveInstalledFolder \"$(windows_name "$folder")\""
        done <<< "$folders"
    fi
} > "$lists/uninstall.nsh"

size_kib="$(cd "$stage" && find . -type f -printf '%s\n' | awk '{ total += $1 } END { printf "%d", (total + 1023) / 1024 }')"
publisher="$(sed -nE 's/^set\(CPACK_PACKAGE_VENDOR "([^"]+)"\)/\1/p' "$velmor_root/cmake/Packaging.cmake")"
setup="$output_dir/velmor-$version-setup.exe"
cp "$velmor_root/resources/icon/velmor.ico" "$lists/"

# From the staged folder, whose files install.nsh names relative to it; every
# path NSIS reads is one of its own making.
(cd "$stage" && nice -n 5 makensis -V2 -NOCD -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DPUBLISHER="$publisher" -DICON="$lists/velmor.ico" \
    -DOUTFILE="$lists/${setup##*/}" -DESTIMATED_SIZE="$size_kib" -DLISTS="$lists" \
    "$velmor_root/tools/windows/installer.nsi") >&2
mv -f "$lists/${setup##*/}" "$setup"
echo "$setup"
