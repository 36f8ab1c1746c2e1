#!/usr/bin/env bash
# Makes the small card that the screenshots and the installer test convert: one
# camera run in three segments, one unsplit recording and one raw audio file,
# made with the host's ffmpeg on one thread, so its bytes do not follow the
# machine's cores. The same card on Linux and under Wine.
# Usage: tools/make-small-card.sh CARD   (the folder is made if it is not there)
set -euo pipefail

card=${1:?usage: make-small-card.sh CARD}
command -v ffmpeg > /dev/null || { echo "ffmpeg not found; tools/install-deps.sh installs it" >&2; exit 1; }
scratch=$(mktemp -d -t velmor-small-card.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$card"

# Camera 0, run 12: one continuous recording cut into segments on packet
# boundaries, so the timestamps run on from segment to segment.
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 12 -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p -c:a aac -b:a 64k -ac 1 -threads 1 -f mpegts "$scratch/run.ts"
packets=$(( $(stat -c %s "$scratch/run.ts") / 188 ))
split -b $(( (packets + 2) / 3 * 188 )) -d -a 1 --additional-suffix=.ts "$scratch/run.ts" "$card/cam0_logger_12_"
# Camera 1, run 7: short enough that the unit never split it.
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25" -t 6 -c:v libx264 \
    -preset veryfast -pix_fmt yuv420p -threads 1 -f mpegts "$card/cam1_7.ts"
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=300:sample_rate=16000" -t 8 \
    -f s16le -ar 16000 -ac 1 "$card/audio1.raw"

segments=$(find "$card" -name 'cam0_logger_12_*.ts' | wc -l)
[ "$segments" -eq 3 ] || { echo "expected 3 segments of camera 0, got $segments" >&2; exit 1; }
