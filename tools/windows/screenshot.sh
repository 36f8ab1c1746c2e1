#!/usr/bin/env bash
# Makes docs/velmor-windows.png: the unzipped Windows package's velmor.exe under
# Wine on a virtual screen converts a small card through its window, with the
# ffmpeg.exe beside it, driven by xdotool as a user would (Browse, type the
# folder, Open, tick Fully Automatic, Convert!).
# With VELMOR_SHOT_DPI the display is scaled as Windows scales it (120 is 125 %,
# 144 is 150 %, 192 is 200 %), and the picture is docs/velmor-windows-150.png and so on.
# Usage: [VELMOR_SHOT_DPI=144] tools/windows/screenshot.sh velmor-2.1.0-win64.zip
set -euo pipefail
source "$(dirname "$0")/common.sh"

zip_file="$(realpath "$1")"
dpi="${VELMOR_SHOT_DPI:-96}"
shot_name=velmor-windows
[ "$dpi" -eq 96 ] || shot_name="velmor-windows-$((dpi * 100 / 96))"
image="${VELMOR_SHOT_IMAGE:-$velmor_root/docs/$shot_name.png}"
# at N: a position inside the window, laid out at 96 dpi, on this display
at() { echo $(($1 * dpi / 96)); }
work="$(mktemp -d -t velmor-windows-shot.XXXXXX)"
display_number=97
cleanup() {
    [ -n "${velmor_pid:-}" ] && kill "$velmor_pid" 2> /dev/null || true
    WINEPREFIX="$windows_cache/wine-prefix-desktop" wineserver -k 2> /dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

unzip -q "$zip_file" -d "$work"
app="$(find "$work" -maxdepth 2 -name velmor.exe -printf '%h\n')"

# A small card: one camera run in three segments, one unsplit recording, one audio file.
card="$work/card"
mkdir -p "$card"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 12 -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p -c:a aac -b:a 64k -ac 1 -f mpegts "$work/run.ts"
packets=$(( $(stat -c %s "$work/run.ts") / 188 ))
split -b $(( (packets + 2) / 3 * 188 )) -d -a 1 --additional-suffix=.ts "$work/run.ts" "$card/cam0_logger_12_"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25" -t 6 -c:v libx264 \
    -preset veryfast -pix_fmt yuv420p -f mpegts "$card/cam1_7.ts"
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=300:sample_rate=16000" -t 8 \
    -f s16le -ar 16000 -ac 1 "$card/audio1.raw"

# A prefix of its own: a Wine session started without a display (the offscreen
# suite's) keeps "no driver" for later windowed programs.
export WINEPREFIX="$windows_cache/wine-prefix-desktop" WINEDEBUG=-all
wineserver -k 2> /dev/null || true
Xvfb ":$display_number" -screen 0 "$(at 1024)x$(at 768)x24" -dpi "$dpi" -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
sleep 2
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i > /dev/null 2>&1
# Wine 8 takes the display's DPI from here first (then from HKLM's Hardware
# Profiles\Current\Software\Fonts); written every time, so no earlier run's scale stays.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1
# Wine without Windows' fonts gives the dialog font a line height of 46 pixels,
# which makes the status bar so tall that it covers the verdict; Windows' own
# fonts are not to be had here, so the screen's DejaVu Sans stands in for them.
for font in "MS Shell Dlg" "MS Shell Dlg 2" Tahoma; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v "$font" /t REG_SZ /d "DejaVu Sans" /f > /dev/null 2>&1
done
(cd "$app" && exec wine ./velmor.exe) > "$work/velmor.log" 2>&1 &
velmor_pid=$!

# window_named PATTERN SECONDS: the first window whose title matches, once it is there
window_named() {
    local found="" tries=$(( $2 * 2 ))
    while [ "$tries" -gt 0 ]; do
        found="$(xdotool search --name "$1" 2> /dev/null | head -n1 || true)"
        [ -n "$found" ] && break
        sleep 0.5
        tries=$((tries - 1))
    done
    echo "$found"
}

window="$(window_named '^VELMOR 2' 60)"
[ -n "$window" ] || { echo "the window did not come up" >&2; cat "$work/velmor.log" >&2; exit 1; }
sleep 3

# Positions within the window and the folder dialog as Wine draws them on a screen without a window manager.
click() { # window, then x y inside it
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 1
}
click "$window" "$(at 348)" "$(at 169)"     # Browse
[ -n "$(window_named '^Open Directory$' 15)" ] || { echo "the folder dialog did not come up" >&2; exit 1; }
sleep 2
# The dialog opens with the keyboard in its file name field.
xdotool type --delay 20 "$(winepath_of "$card")"
xdotool key Return          # into the folder
sleep 3
xdotool key Return          # and choose it
click "$window" "$(at 29)" "$(at 207)"      # Fully Automatic
click "$window" "$(at 348)" "$(at 199)"     # Convert!
sleep "${VELMOR_SHOT_WAIT:-60}"

mkdir -p "$(dirname "$image")"
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "$((WIDTH + 20))x$((HEIGHT + 20))+$((X - 10))+$((Y - 10))" +repage "$image"
echo "Wrote $image"
