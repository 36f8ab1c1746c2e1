#!/bin/sh
# A whole run of the window over a big card (3 cameras x 3 runs, about 2 000
# segments of three packets) against the same work done by a plain shell loop:
# the joins by cat, the segments removed, then per joined run the same ffmpeg
# conversion with one read of the source beside it, and the rename into place.
# The loop waits for the disk where the window does: with sync of each joined
# file and the folder before its segments are removed, and of each MP4 before
# its rename and of the folder after it. Both start from a fresh copy of the
# card, in alternating rounds. Reports the median of the per-round ratios
# window/loop (goal <= 1.10), the same for the joining stage against the loop's
# cat joins (goal <= 1.5), and the longest time the window's event loop was
# blocked (goal < 0.2 s; nothing is excluded: the census waits in an event loop
# and Fully Automatic asks no questions).
#
# Then the same for one recording of about 4.4 GB (over 4 GiB, so its MP4 needs
# 64-bit chunk offsets), made once and kept for every round of it: the window
# against the conversion with its read, sync and rename (goal <= 1.10), and the
# longest event-loop gap over the run, its MP4's check and flush included (goal
# < 0.2 s). Skipped, saying so, with less than 20 GiB free in SCRATCH_PARENT.
# Exits 1 when a goal is missed.
#
# usage: bench/bigcard/run.sh PATH/TO/bench_bigcard [SCRATCH_PARENT] [ROUNDS] [BIG_ROUNDS]
# Build with -DVELMOR_BUILD_BENCHMARKS=ON. The cards stay in the page cache
# (warm) and dirty data is synced before every timed run.
set -eu
. "$(dirname "$0")/../common.sh"

bench=$1
parent=${2:-${TMPDIR:-/tmp}}
rounds=${3:-5}
big_rounds=${4:-5}
start_bench bigcard "$bench" ffmpeg
card=$scratch/card
work=$scratch/work
mkdir "$card"

echo "making the card in $card"
: > "$scratch/manifest"
i=0
for camera in 0 1 2; do
    for run in 7 12 0100; do
        seconds=$(awk -v i=$i 'BEGIN { printf "%.2f", 2.58 + 0.05 * i }')
        ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25 \
            -f lavfi -i sine=frequency=440:sample_rate=48000 -t "$seconds" \
            -c:v mpeg2video -q:v 2 -c:a mp2 -b:a 64k -ac 1 -threads 1 -f mpegts "$scratch/recording.ts"
        mkdir "$scratch/pieces"
        (cd "$scratch/pieces" && split -b 564 -d -a 4 "$scratch/recording.ts" piece)
        segments=
        sequence=0
        for piece in "$scratch"/pieces/piece*; do
            name=cam${camera}_logger_${run}_$sequence.ts
            mv "$piece" "$card/$name"
            segments="$segments $name"
            sequence=$((sequence + 1))
        done
        rmdir "$scratch/pieces"
        echo "cam${camera}_$run$segments" >> "$scratch/manifest"
        i=$((i + 1))
    done
done
rm "$scratch/recording.ts"
segment_count=$(ls "$card" | wc -l)
echo "$segment_count segments in 9 runs"

# The same commands the window runs, one after another; the joins end at join_end.
shell_loop() {
    while read -r joined segments; do
        (cd "$work" && cat $segments > "$joined.ts" && sync "$joined.ts" . && rm $segments)
    done < "$scratch/manifest"
    join_end=$(now_us)
    while read -r joined segments; do
        # The window reads each source once while it is converted, for the census
        # its MP4 is checked against; the loop pays for that read too.
        cat "$work/$joined.ts" > /dev/null &
        ffmpeg -i "$work/$joined.ts" -map 0 -c copy -f mp4 "$work/$joined.mp4.partial" < /dev/null > /dev/null 2>&1
        wait
        sync "$work/$joined.mp4.partial"
        mv "$work/$joined.mp4.partial" "$work/$joined.mp4"
        sync "$work"
    done < "$scratch/manifest"
}

check_outputs() {
    what=$1
    mp4s=$(ls "$work" | grep -c '\.mp4$' || :)
    left=$(ls "$work" | grep -c -e '_logger_' -e '\.partial$' || :)
    [ "$mp4s" -eq 9 ] && [ "$left" -eq 0 ] \
        || { echo "$what left $mp4s MP4s and $left segments or partials" >&2; exit 1; }
}

run_window() {
    fresh_copy
    QT_QPA_PLATFORM=offscreen "$bench" "$work" > "$scratch/window.out" 2> /dev/null \
        || { cat "$scratch/window.out" >&2; exit 1; }
    check_outputs window
    run_us=$(awk '$1 == "run_ms" { printf "%d", $2 * 1000 }' "$scratch/window.out")
    gap_ms=$(awk '$1 == "longest_gap_ms" { print $2 }' "$scratch/window.out")
    join_us=$(awk '$1 == "join_stage_ms" { printf "%d", $2 * 1000 }' "$scratch/window.out")
    echo "window $run_us" >> "$scratch/results"
    echo "window_join $join_us" >> "$scratch/results"
    echo "gap $gap_ms" >> "$scratch/results"
    echo "stack $(awk '$1 == "deepest_stack_kib" { print $2 }' "$scratch/window.out")" >> "$scratch/results"
    echo "  window ${run_us} us (joins ${join_us} us), longest gap ${gap_ms} ms:" "$(longest_gap_lines)"
}

run_loop() {
    fresh_copy
    start=$(now_us)
    shell_loop
    end=$(now_us)
    check_outputs loop
    echo "loop $((end - start))" >> "$scratch/results"
    echo "loop_join $((join_end - start))" >> "$scratch/results"
    echo "  loop   $((end - start)) us (joins $((join_end - start)) us)"
}

run_rounds

window_us=$(median_of window)
loop_us=$(median_of loop)
ratio=$(round_ratio window loop)
# Per round: the joining stage (up to the video stage's first log line) and the rest.
join_ratio=$(round_ratio window_join loop_join)
join_extra_us=$(awk '$1 == "window_join" { w[++nw] = $2 } $1 == "loop_join" { l[++nl] = $2 }
    END { for (i = 1; i <= nw; i++) print w[i] - l[i] }' "$scratch/results" | median)
rest_ratio=$(awk '$1 == "window" { w[++nw] = $2 } $1 == "window_join" { wj[++nwj] = $2 }
    $1 == "loop" { l[++nl] = $2 } $1 == "loop_join" { lj[++nlj] = $2 }
    END { for (i = 1; i <= nw; i++) print (w[i] - wj[i]) / (l[i] - lj[i]) }' "$scratch/results" | median)
gap_median=$(median_of gap)
gap_max=$(awk '$1 == "gap" { print $2 }' "$scratch/results" | sort -n | tail -n 1)
stack_max=$(awk '$1 == "stack" { print $2 }' "$scratch/results" | sort -n | tail -n 1)
echo "$segment_count segments, $rounds rounds, warm page cache"
echo "round ratios window/loop:" $(each_round_ratio window loop)
echo "median window $window_us us, median loop $loop_us us," \
    "median of round ratios window/loop $(printf %.3f "$ratio") (goal <= 1.10)"
echo "joining: median of round ratios window/loop $(printf %.3f "$join_ratio") (goal <= 1.5)," \
    "median extra $join_extra_us us; the rest: median of round ratios $(printf %.3f "$rest_ratio")"
echo "longest event-loop gap: median $gap_median ms, worst $gap_max ms (goal < 200 ms)"
echo "deepest stack seen by the timer: $stack_max KiB"
missed=0
miss_unless() {
    awk -v a="$1" -v b="$3" "BEGIN { exit !(a $2 b) }" || { echo "missed: $4" >&2; missed=1; }
}
miss_unless "$ratio" "<=" 1.10 "the card's median ratio $(printf %.3f "$ratio") is over 1.10"
miss_unless "$join_ratio" "<=" 1.5 "the joining stage's median ratio $(printf %.3f "$join_ratio") is over 1.5"
miss_unless "$gap_max" "<" 200 "the card's longest event-loop gap, $gap_max ms, is not under 200 ms"

# One recording of about 4.4 GB: one encoded clip played over and over in one
# stream copy, so its clock runs on as a camera's would, in seconds rather than
# the minutes an encode of the whole would take.
big=$scratch/big
free_gib=$(df -Pk "$parent" | awk 'NR == 2 { printf "%d", $4 / 1024 / 1024 }')
if [ "$free_gib" -lt 20 ]; then
    echo "skipping the 4.4 GB recording: $free_gib GiB free in $parent, it needs 20"
    exit "$missed"
fi
echo "making the 4.4 GB recording in $big"
rm -rf "$card" "$work"
mkdir "$big"
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 \
    -c:v mpeg2video -q:v 1 -c:a mp2 -b:a 192k -threads 1 -f mpegts "$scratch/clip.ts"
plays=$(awk -v clip="$(stat -c %s "$scratch/clip.ts")" 'BEGIN { n = int(4400000000 / clip); print (n * clip < 4400000000) ? n + 1 : n }')
ffmpeg -nostdin -v error -y -stream_loop $((plays - 1)) -i "$scratch/clip.ts" -map 0 -c copy -f mpegts "$big/cam0_1.ts"
rm "$scratch/clip.ts"
big_bytes=$(stat -c %s "$big/cam0_1.ts")
[ "$big_bytes" -gt 4294967296 ] || { echo "the recording is only $big_bytes bytes" >&2; exit 1; }

# The source stays; only its MP4 goes between runs.
clear_big() {
    rm -f "$big/cam0_1.mp4" "$big/cam0_1.mp4.partial"
    sync
}

check_big() {
    [ -f "$big/cam0_1.mp4" ] && [ ! -e "$big/cam0_1.mp4.partial" ] && [ -f "$big/cam0_1.ts" ] \
        || { echo "$1 left no MP4 of the 4.4 GB recording" >&2; exit 1; }
}

run_window() {
    clear_big
    QT_QPA_PLATFORM=offscreen "$bench" "$big" > "$scratch/window.out" 2> /dev/null \
        || { cat "$scratch/window.out" >&2; exit 1; }
    check_big window
    run_us=$(awk '$1 == "run_ms" { printf "%d", $2 * 1000 }' "$scratch/window.out")
    gap_ms=$(awk '$1 == "longest_gap_ms" { print $2 }' "$scratch/window.out")
    gap_end_ms=$(awk '$1 == "longest_gap_ended_at_ms" { print $2 }' "$scratch/window.out")
    echo "window $run_us" >> "$scratch/results"
    echo "gap $gap_ms" >> "$scratch/results"
    echo "  window ${run_us} us, longest gap ${gap_ms} ms, ended at ${gap_end_ms} ms:" "$(longest_gap_lines)"
}

run_loop() {
    clear_big
    start=$(now_us)
    cat "$big/cam0_1.ts" > /dev/null &
    ffmpeg -i "$big/cam0_1.ts" -map 0 -c copy -f mp4 "$big/cam0_1.mp4.partial" < /dev/null > /dev/null 2>&1
    wait
    sync "$big/cam0_1.mp4.partial"
    mv "$big/cam0_1.mp4.partial" "$big/cam0_1.mp4"
    sync "$big"
    end=$(now_us)
    check_big loop
    echo "loop $((end - start))" >> "$scratch/results"
    echo "  loop   $((end - start)) us"
}

rounds=$big_rounds
run_rounds
clear_big

ratio=$(round_ratio window loop)
gap_median=$(median_of gap)
gap_max=$(awk '$1 == "gap" { print $2 }' "$scratch/results" | sort -n | tail -n 1)
echo "one recording of $big_bytes bytes, $rounds rounds, warm page cache"
echo "round ratios window/loop:" $(each_round_ratio window loop)
echo "median window $(median_of window) us, median loop $(median_of loop) us," \
    "median of round ratios window/loop $(printf %.3f "$ratio") (goal <= 1.10)"
echo "longest event-loop gap: median $gap_median ms, worst $gap_max ms (goal < 200 ms)"
miss_unless "$ratio" "<=" 1.10 "the 4.4 GB recording's median ratio $(printf %.3f "$ratio") is over 1.10"
miss_unless "$gap_max" "<" 200 "the 4.4 GB recording's longest event-loop gap, $gap_max ms, is not under 200 ms"
exit "$missed"
