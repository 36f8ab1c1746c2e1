#!/usr/bin/env bash
# CI's Windows step: the whole suite under Wine, but only where the cross Qt and
# the Windows ffmpeg are already in this machine's cache; building them would
# take most of CI's time.
set -euo pipefail
source "$(dirname "$0")/common.sh"

if [ ! -f "$(qt_prefix)/.complete" ]; then
    echo "Windows suite not run: no cross-built Qt in $windows_cache on this machine (tools/windows/build-qt.sh makes it)."
    exit 0
fi
if [ ! -f "$(ffmpeg_prefix)/.complete" ]; then
    echo "Windows suite not run: no Windows ffmpeg in $windows_cache on this machine (tools/windows/build-ffmpeg.sh makes it)."
    exit 0
fi
exec "$velmor_root/tools/windows/test.sh" "$@"
