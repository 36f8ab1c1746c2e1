#!/usr/bin/env bash
# Builds VELMOR and its tests for Windows and runs the whole suite under Wine,
# whose fixtures make and probe media with the ffmpeg.exe and ffprobe.exe that
# ship. Installs what is missing and builds the cross Qt and those programs once
# (see build-qt.sh and build-ffmpeg.sh).
# Arguments go to ctest, e.g. -R tst_launcher.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$velmor_root/tools/windows/install-deps.sh"
qt="$("$velmor_root/tools/windows/build-qt.sh")"
ffmpeg="$("$velmor_root/tools/windows/build-ffmpeg.sh")"
build="${VELMOR_WINDOWS_BUILD:-$velmor_root/build-windows}"

build_velmor_for_windows "$qt" "$build" ON
deploy_beside_executables "$qt" "$build"

wine_environment "$ffmpeg"
export WINEQT_QPA_PLATFORM=offscreen
# Without a display Wine would remember "no driver" for later windowed programs.
unset DISPLAY
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i > /dev/null 2>&1
cd "$build"
status=0
nice -n 5 ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
wineserver -k || true
exit "$status"
