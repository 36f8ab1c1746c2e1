#!/usr/bin/env bash
# Installs everything VELMOR needs to build, run and test on Debian 12, and the
# packages named as arguments (the Windows build's, from tools/windows/install-deps.sh).
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
    build-essential cmake ccache
    qtbase5-dev qtbase5-dev-tools
    python3 python3-qdarkstyle
    ffmpeg
    dbus-daemon
    xvfb xauth x11-utils desktop-file-utils
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    dpkg-dev file
    strace
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
