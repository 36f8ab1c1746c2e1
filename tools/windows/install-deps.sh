#!/usr/bin/env bash
# Installs what the Windows build needs on Debian, together with what the Linux
# build needs (tools/install-deps.sh): the MinGW-w64 cross compiler, what unpacks
# and builds Debian's source packages, Wine, a virtual screen, the packers and the
# installer compiler. Only what is missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$velmor_root/tools/install-deps.sh" \
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
    wine wine64 xvfb xauth fonts-dejavu-core \
    zip unzip nsis ccache imagemagick xdotool tmux \
    dpkg-dev xz-utils make
