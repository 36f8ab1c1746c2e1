#!/bin/sh
# The window's responsiveness while the kept streams of a big recording are
# measured: makes a 4 GiB transport stream (a 720p MPEG-2 recording with MP2 sound,
# repeated), then runs bench_keptscan on it, which measures its audio as left out
# first on the event loop's own thread (the baseline) and then with the scan the
# window uses, in the same run, and asks a third scan to stop part-way. The file is
# read warm from the page cache where memory allows.
# Goals: scan_longest_gap_ms < 200; stop_to_return_ms < 200.
#
# usage: bench/keptscan/run.sh PATH/TO/bench_keptscan [SCRATCH_PARENT] [GIB]
# Build with -DVELMOR_BUILD_BENCHMARKS=ON. Needs GIB (default 4) GiB free in SCRATCH_PARENT.
set -eu
. "$(dirname "$0")/../common.sh"

bench=${1:?usage: run.sh PATH/TO/bench_keptscan [SCRATCH_PARENT] [GIB]}
parent=${2:-${TMPDIR:-/tmp}}
gib=${3:-4}
start_bench keptscan "$bench" ffmpeg

echo "making the recording in $scratch"
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 \
    -c:v mpeg2video -q:v 3 -c:a mp2 -b:a 192k -threads 1 -f mpegts "$scratch/piece.ts"
target=$((gib * 1024 * 1024 * 1024))
: > "$scratch/cam0_1.ts"
while [ "$(stat -c %s "$scratch/cam0_1.ts")" -lt "$target" ]; do
    cat "$scratch/piece.ts" >> "$scratch/cam0_1.ts"
done
echo "$(du -m "$scratch/cam0_1.ts" | cut -f1) MiB"
"$bench" "$scratch/cam0_1.ts"
echo "goals: scan_longest_gap_ms < 200, stop_to_return_ms < 200"
