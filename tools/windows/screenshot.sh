#!/usr/bin/env bash
# Makes docs/velmor-windows.png: the unzipped Windows package's velmor.exe under
# Wine on a virtual screen converts a small card through its window, with the
# ffmpeg.exe beside it, driven by xdotool as a user would (Browse, type the
# folder, Select Folder, tick Fully Automatic, Convert!).
# Usage: tools/windows/screenshot.sh velmor-2.1.0-win64.zip
set -euo pipefail
source "$(dirname "$0")/common.sh"

zip_file="$(realpath "$1")"
image="$velmor_root/docs/velmor-windows.png"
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
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
sleep 2
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i > /dev/null 2>&1
(cd "$app" && exec wine ./velmor.exe) > "$work/velmor.log" 2>&1 &
velmor_pid=$!

window=""
for _ in $(seq 120); do
    window="$(xdotool search --name '^VELMOR 2' 2> /dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || { echo "the window did not come up" >&2; cat "$work/velmor.log" >&2; exit 1; }
sleep 2
xdotool windowmove "$window" 40 40
sleep 1

click() { # at x y of the window's client area
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 1
}
click 349 185        # Browse (the form puts it at 300,150 below the 22-pixel menu bar)
sleep 3
xdotool type --delay 30 "$(winepath_of "$card")"
xdotool key Return
sleep 2
xdotool key Return   # Select Folder
sleep 2
click 30 223         # Fully Automatic
click 349 215        # Convert!
sleep "${VELMOR_SHOT_WAIT:-60}"

mkdir -p "$(dirname "$image")"
import -window root -crop 470x700+30+20 +repage "$image"
echo "Wrote $image"
