#!/usr/bin/env bash
# Makes docs/velmor-windows.png: the unzipped Windows package's velmor.exe under
# Wine on a virtual screen converts a small card through its window, with the
# ffmpeg.exe beside it, driven by xdotool as a user would (Browse, type the
# folder, Open, tick Fully Automatic, Convert!).
# With VELMOR_SHOT_DPI the display is scaled as Windows scales it (120 is 125 %,
# 144 is 150 %, 192 is 200 %), and the picture is docs/velmor-windows-150.png and so on.
# VELMOR_SHOT_SCREEN sets the screen's own pixels (1366x768; else 1024x768 at 96 dpi
# as many), VELMOR_SHOT_WHOLE_SCREEN=1 takes the whole screen rather than the window,
# VELMOR_SHOT_IMAGE the picture's path and VELMOR_DESKTOP_WINE_PREFIX another prefix
# than the cache's wine-prefix-desktop, for runs beside another one.
# Usage: [VELMOR_SHOT_DPI=144] tools/windows/screenshot.sh velmor-2.1.0-win64.zip
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/desktop.sh"

zip_file="$(realpath "$1")"
dpi="${VELMOR_SHOT_DPI:-96}"
shot_name=velmor-windows
[ "$dpi" -eq 96 ] || shot_name="velmor-windows-$((dpi * 100 / 96))"
image="${VELMOR_SHOT_IMAGE:-$velmor_root/docs/$shot_name.png}"
display_dpi="$dpi"
prefix="${VELMOR_DESKTOP_WINE_PREFIX:-$windows_cache/wine-prefix-desktop}"
work="$(mktemp -d -t velmor-windows-shot.XXXXXX)"
cleanup() {
    [ -n "${velmor_pid:-}" ] && kill "$velmor_pid" 2> /dev/null || true
    WINEPREFIX="$prefix" wineserver -k 2> /dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

unzip -q "$zip_file" -d "$work"
app="$(find "$work" -maxdepth 2 -name velmor.exe -printf '%h\n')"
card="$work/card"
"$velmor_root/tools/make-small-card.sh" "$card"

# A prefix of its own: a Wine session started without a display (the offscreen
# suite's) keeps "no driver" for later windowed programs.
export WINEPREFIX="$prefix" WINEDEBUG=-all
wineserver -k 2> /dev/null || true
start_virtual_screen "$work" ${VELMOR_SHOT_SCREEN:+"$VELMOR_SHOT_SCREEN"}
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i > /dev/null 2>&1
use_display_dpi
use_readable_dialog_font
(cd "$app" && exec wine ./velmor.exe) > "$work/velmor.log" 2>&1 &
velmor_pid=$!

window="$(window_named '^VELMOR 2' 60)"
[ -n "$window" ] || { echo "the window did not come up" >&2; cat "$work/velmor.log" >&2; exit 1; }
sleep 3
convert_card_in_window "$window" "$card"
sleep "${VELMOR_SHOT_WAIT:-60}"

mkdir -p "$(dirname "$image")"
if [ "${VELMOR_SHOT_WHOLE_SCREEN:-0}" = 1 ]; then
    import -window root "$image"
else
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "$((WIDTH + 20))x$((HEIGHT + 20))+$((X - 10))+$((Y - 10))" +repage "$image"
fi
echo "Wrote $image"
