#!/usr/bin/env bash
# Builds VELMOR and its tests for Windows and runs the whole suite under Wine.
# Installs what is missing and builds the cross Qt once (see build-qt.sh).
# Arguments go to ctest, e.g. -R tst_launcher.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$velmor_root/tools/windows/install-deps.sh"
qt="$("$velmor_root/tools/windows/build-qt.sh")"
build="${VELMOR_WINDOWS_BUILD:-$velmor_root/build-windows}"

build_velmor_for_windows "$qt" "$build" ON
deploy_beside_executables "$qt" "$build"

wine_environment
export WINEQT_QPA_PLATFORM=offscreen
# Without a display Wine would remember "no driver" for later windowed programs.
unset DISPLAY
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i > /dev/null 2>&1
cd "$build"
status=0
nice -n 5 ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
wineserver -k || true
exit "$status"
