#!/usr/bin/env bash
# Makes docs/velmor-window.png, the README's picture of the window after a run:
# builds the screenshot tool, fills a small card with real media and runs the
# real window over it on a virtual X screen.
# Usage: tools/make-screenshot.sh [build-dir]   (default: build/ in the repository)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
image=$repo/docs/velmor-window.png

for tool in cmake ffmpeg xvfb-run split; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool not found; tools/install-deps.sh installs what is needed" >&2
        exit 1
    fi
done

cmake -S "$repo" -B "$build" -DVELMOR_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" -j2 --target velmor-screenshot

work=$(mktemp -d -t velmor-screenshot.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The folder shows in the picture, so it has a fixed name: the same card gives the same picture.
card=/tmp/velmor-card
if ! mkdir "$card"; then
    echo "$card is in the way: another run is making a screenshot, or a killed one left it behind" >&2
    exit 1
fi
trap 'rm -rf "$work" "$card"' EXIT

# A camera recording as the unit writes it: H.264 with a mono AAC track in a transport stream.
record() {
    local seconds=$1 output=$2
    ffmpeg -nostdin -v error -y \
        -f lavfi -i "testsrc2=size=640x480:rate=25" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -t "$seconds" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
        -c:a aac -b:a 64k -ac 1 -f mpegts "$output"
}

# Camera 0, run 12: one continuous recording cut into four segments on packet
# boundaries, so the timestamps run on from segment to segment.
record 20 "$work/cam0-run12.ts"
packets=$(( $(stat -c %s "$work/cam0-run12.ts") / 188 ))
segment_bytes=$(( (packets + 3) / 4 * 188 ))
split -b "$segment_bytes" -d -a 1 --additional-suffix=.ts "$work/cam0-run12.ts" "$card/cam0_logger_12_"
segments=$(find "$card" -name 'cam0_logger_12_*.ts' | wc -l)
if [ "$segments" -ne 4 ]; then
    echo "expected 4 segments of camera 0, got $segments" >&2
    exit 1
fi

# Camera 1, run 7: short enough that the unit never split it.
record 8 "$card/cam1_7.ts"

ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=300:sample_rate=16000" -t 15 \
    -f s16le -ar 16000 -ac 1 "$card/audio1.raw"

mkdir -p "$(dirname "$image")"
# The real X platform, so fonts and style come out as on a user's screen.
if ! QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/tools/screenshot/velmor-screenshot" "$card" "$image" 2>"$work/trace.txt"; then
    cat "$work/trace.txt" >&2
    exit 1
fi
echo "Wrote $image"
