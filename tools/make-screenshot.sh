#!/usr/bin/env bash
# Makes docs/velmor-window.png, the README's picture of the window after a run:
# builds the screenshot tool, fills the small card of tools/make-small-card.sh
# and runs the real window over it on a virtual X screen.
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

"$repo/tools/make-small-card.sh" "$card"

mkdir -p "$(dirname "$image")"
# The real X platform, so fonts and style come out as on a user's screen. No
# session bus, so that libdbus does not start one for the virtual screen.
if ! QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/tools/screenshot/velmor-screenshot" "$card" "$image" 2>"$work/trace.txt"; then
    cat "$work/trace.txt" >&2
    exit 1
fi
echo "Wrote $image"
