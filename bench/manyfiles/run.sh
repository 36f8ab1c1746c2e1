#!/bin/sh
# A card of 60 whole 3-second recordings through the window against the bare
# conversions in a shell loop: the same argument vectors, one after another,
# with no probes and no checks. Both start from a fresh copy of the card, in
# alternating rounds. Reports the median of the per-round ratios window/loop
# (goal <= 1.15) and the window's tool starts per recording (goal exactly 1:
# the conversion; the MP4 is judged from its own index and the source's census),
# counted in one more, untimed run through a stand-in that notes each start and
# then runs the real tool. Exits 1 when a goal is missed.
#
# usage: bench/manyfiles/run.sh PATH/TO/bench_bigcard [SCRATCH_PARENT] [ROUNDS]
# bench_bigcard runs the window over one folder; build it with
# -DVELMOR_BUILD_BENCHMARKS=ON. The card stays in the page cache (warm) and
# dirty data is synced before every timed run.
set -eu
. "$(dirname "$0")/../common.sh"

bench=$1
parent=${2:-${TMPDIR:-/tmp}}
rounds=${3:-5}
recordings=60
start_bench manyfiles "$bench" ffmpeg
ffmpeg=$(command -v ffmpeg)
card=$scratch/card
work=$scratch/work
mkdir "$card"

echo "making the card in $card"
ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 3 \
    -c:v mpeg2video -q:v 2 -c:a mp2 -b:a 64k -ac 1 -threads 1 -f mpegts "$scratch/recording.ts"
i=1
while [ "$i" -le "$recordings" ]; do
    cp "$scratch/recording.ts" "$card/cam$((i % 3))_$i.ts"
    i=$((i + 1))
done
rm "$scratch/recording.ts"

# The conversions alone, with the window's argument vector, each output renamed into place.
shell_loop() {
    for ts in "$work"/*.ts; do
        mp4=${ts%.ts}.mp4
        ffmpeg -i "$ts" -map 0 -c copy -metadata creation_time=2026-05-04T10:00:00Z -f mp4 "$mp4.partial" \
            < /dev/null > /dev/null 2>&1
        mv "$mp4.partial" "$mp4"
    done
}

check_outputs() {
    what=$1
    mp4s=$(ls "$work" | grep -c '\.mp4$' || :)
    left=$(ls "$work" | grep -c '\.partial$' || :)
    [ "$mp4s" -eq "$recordings" ] && [ "$left" -eq 0 ] \
        || { echo "$what left $mp4s MP4s and $left partials" >&2; exit 1; }
}

run_window() {
    fresh_copy
    QT_QPA_PLATFORM=offscreen "$bench" "$work" > "$scratch/window.out" 2> /dev/null \
        || { cat "$scratch/window.out" >&2; exit 1; }
    check_outputs window
    run_us=$(awk '$1 == "run_ms" { printf "%d", $2 * 1000 }' "$scratch/window.out")
    echo "window $run_us" >> "$scratch/results"
    echo "  window $run_us us"
}

run_loop() {
    fresh_copy
    start=$(now_us)
    shell_loop
    end=$(now_us)
    check_outputs loop
    echo "loop $((end - start))" >> "$scratch/results"
    echo "  loop   $((end - start)) us"
}

run_rounds

# Tool starts: a stand-in first on PATH notes each start, then becomes the real tool.
mkdir "$scratch/counting"
cat > "$scratch/counting/ffmpeg" <<SCRIPT
#!/bin/sh
echo start >> "$scratch/starts"
exec "$ffmpeg" "\$@"
SCRIPT
chmod +x "$scratch/counting/ffmpeg"
: > "$scratch/starts"
fresh_copy
PATH="$scratch/counting:$PATH" QT_QPA_PLATFORM=offscreen "$bench" "$work" > /dev/null 2>&1
check_outputs counting
starts=$(wc -l < "$scratch/starts")

window_us=$(median_of window)
loop_us=$(median_of loop)
ratio=$(round_ratio window loop)
echo "$recordings recordings of 3 s, $rounds rounds, warm page cache"
echo "round ratios window/loop:" $(each_round_ratio window loop)
echo "median window $window_us us, median loop $loop_us us," \
    "median of round ratios window/loop $(printf %.3f "$ratio") (goal <= 1.15)"
echo "tool starts: $starts for $recordings recordings," \
    "$(awk -v s="$starts" -v n="$recordings" 'BEGIN { printf "%.2f", s / n }') per recording (goal 1)"
missed=0
if ! awk -v r="$ratio" 'BEGIN { exit !(r <= 1.15) }'; then
    echo "missed: the median ratio $(printf %.3f "$ratio") is over 1.15" >&2
    missed=1
fi
# Fewer starts than recordings means the stand-in was passed by, which counts nothing.
if [ "$starts" -ne "$recordings" ]; then
    echo "missed: $starts tool starts for $recordings recordings, not one each" >&2
    missed=1
fi
exit "$missed"
