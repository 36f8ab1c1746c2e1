#!/bin/sh
# The cost of measuring the kept streams' share of a source (its left-out audio
# counted packet by packet) next to the stream copy that the share judges. Makes
# a recording of about 80 s of 720p MPEG-2 video with MP2 sound, then runs
# bench_keptshare on it. Both work on the page cache (warm), as right after a
# conversion. Goal: the share costs at most a tenth of the conversion.
#
# usage: bench/keptshare/run.sh PATH/TO/bench_keptshare [SCRATCH_PARENT] [ROUNDS]
# Build with -DVELMOR_BUILD_BENCHMARKS=ON.
set -eu
. "$(dirname "$0")/../common.sh"

bench=${1:?usage: run.sh PATH/TO/bench_keptshare [SCRATCH_PARENT] [ROUNDS]}
parent=${2:-${TMPDIR:-/tmp}}
rounds=${3:-7}
start_bench keptshare "$bench" ffmpeg

echo "making the recording in $scratch"
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 80 \
    -c:v mpeg2video -q:v 3 -c:a mp2 -b:a 192k -threads 1 -f mpegts "$scratch/cam0_1.ts"
echo "$(du -m "$scratch/cam0_1.ts" | cut -f1) MiB, $rounds rounds"
"$bench" "$scratch/cam0_1.ts" "$rounds"
echo "goal: kept_share_per_conversion <= 0.10"
