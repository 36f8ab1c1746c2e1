#!/bin/sh
# A card on its own file system: cards over 32 GB come formatted exFAT, which
# Linux may serve through FUSE. One camera run of 30 segments (about 700 MB,
# split on packet boundaries) through the window with Fully Automatic against
# the same steps done bare in a shell loop: the join by cat into a temporary
# name, sync and rename, the segments removed, then the conversion into a
# temporary name, sync and rename. First on an exFAT image on a loop device,
# mounted through exfat-fuse, then on the local disk. Both start from a fresh
# copy of the card, in alternating rounds. Reports per file system the median
# of the per-round ratios window/loop (goal <= 1.10 on both) and the joining
# stage apart. For telling where the time goes, each round also times the loop
# with one more read of the source beside the conversion, as the window's
# census reads it (loop_read; no goal). Exits 1 when a goal is missed.
#
# usage: bench/exfat/run.sh PATH/TO/bench_bigcard [SCRATCH_PARENT] [ROUNDS] [MOUNT_OPTIONS]
# MOUNT_OPTIONS go to exfat-fuse's -o, e.g. kernel_cache. Needs root, /dev/fuse
# and a loop device; without them it says so and exits 0 with no figures. Installs
# exfat-fuse and exfatprogs when they are missing. The card stays in the page
# cache (warm) and dirty data is synced before every timed run.
set -eu
. "$(dirname "$0")/../common.sh"

bench=${1:?usage: run.sh PATH/TO/bench_bigcard [SCRATCH_PARENT] [ROUNDS] [MOUNT_OPTIONS]}
parent=${2:-${TMPDIR:-/tmp}}
rounds=${3:-5}
mount_options=${4:-}

cannot() {
    echo "no exFAT figures here: $1"
    exit 0
}
[ "$(id -u)" -eq 0 ] || cannot "not root, so no loop device and no mount"
[ -c /dev/fuse ] || cannot "no /dev/fuse"
[ -e /dev/loop-control ] || cannot "no loop devices"
command -v losetup > /dev/null || cannot "no losetup"

missing=
for package in exfat-fuse exfatprogs; do
    dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed" \
        || missing="$missing $package"
done
if [ -n "$missing" ]; then
    command -v apt-get > /dev/null || cannot "no apt-get to install$missing"
    echo "Installing:$missing"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

start_bench exfat "$bench" ffmpeg mkfs.exfat mount.exfat-fuse
mounted= loop_device=
before_exit() {
    [ -z "$mounted" ] || umount "$mounted" || :
    [ -z "$loop_device" ] || losetup -d "$loop_device" || :
}
# Segments and the joined file side by side, then the MP4: three times the card, and some.
free_gib=$(df -Pk "$parent" | awk 'NR == 2 { printf "%d", $4 / 1024 / 1024 }')
[ "$free_gib" -ge 8 ] || cannot "$free_gib GiB free in $parent, it needs 8"

card=$scratch/card
mkdir "$card"
echo "making the card in $card"
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 212 \
    -c:v mpeg2video -q:v 1 -c:a mp2 -b:a 192k -threads 1 -f mpegts "$scratch/recording.ts"
segment_count=30
recording_bytes=$(stat -c %s "$scratch/recording.ts")
segment_bytes=$(( (recording_bytes / 188 + segment_count - 1) / segment_count * 188 ))
mkdir "$scratch/pieces"
(cd "$scratch/pieces" && split -b "$segment_bytes" -d -a 2 "$scratch/recording.ts" piece)
rm "$scratch/recording.ts"
segments=
sequence=0
for piece in "$scratch"/pieces/piece*; do
    mv "$piece" "$card/cam0_logger_5_$sequence.ts"
    segments="$segments cam0_logger_5_$sequence.ts"
    sequence=$((sequence + 1))
done
rmdir "$scratch/pieces"
[ "$sequence" -eq "$segment_count" ] || { echo "split made $sequence segments" >&2; exit 1; }
echo "$segment_count segments, $recording_bytes bytes in all"

echo "making the exFAT image"
# Written out in full: blocks of a sparse image found on first use made the first
# rounds slower than the later ones.
dd if=/dev/zero of="$scratch/card.img" bs=1M count=3072 conv=fsync status=none
loop_device=$(losetup -f --show "$scratch/card.img") || cannot "no loop device could be set up"
mkfs.exfat "$loop_device" > /dev/null
mkdir "$scratch/mnt"
if [ -n "$mount_options" ]; then
    mount.exfat-fuse -o "$mount_options" "$loop_device" "$scratch/mnt" || cannot "exfat-fuse could not mount the image"
else
    mount.exfat-fuse "$loop_device" "$scratch/mnt" || cannot "exfat-fuse could not mount the image"
fi
mounted=$scratch/mnt
grep " $mounted " /proc/mounts

# exFAT keeps no owners or modes, so the copy keeps only the contents.
fresh_copy() {
    rm -rf "$work"
    mkdir "$work"
    cp "$card"/* "$work"
    sync
}

check_outputs() {
    what=$1
    mp4s=$(ls "$work" | grep -c '\.mp4$' || :)
    left=$(ls "$work" | grep -c -e '_logger_' -e '\.partial$' || :)
    [ "$mp4s" -eq 1 ] && [ "$left" -eq 0 ] \
        || { echo "$what left $mp4s MP4s and $left segments or partials" >&2; exit 1; }
}

# The window's steps, bare; with "read", the source read once more beside the
# conversion, as the window's census does.
shell_loop() {
    (cd "$work" && cat $segments > cam0_5.ts.partial && sync cam0_5.ts.partial \
        && mv cam0_5.ts.partial cam0_5.ts && sync . && rm $segments)
    join_end=$(now_us)
    if [ "${1:-}" = read ]; then
        cat "$work/cam0_5.ts" > /dev/null &
    fi
    ffmpeg -i "$work/cam0_5.ts" -map 0 -c copy -f mp4 "$work/cam0_5.mp4.partial" < /dev/null > /dev/null 2>&1
    wait
    sync "$work/cam0_5.mp4.partial"
    mv "$work/cam0_5.mp4.partial" "$work/cam0_5.mp4"
    sync "$work"
}

run_window() {
    fresh_copy
    QT_QPA_PLATFORM=offscreen "$bench" "$work" > "$scratch/window.out" 2> "$scratch/window.trace" \
        || { cat "$scratch/window.out" >&2; exit 1; }
    check_outputs window
    run_us=$(awk '$1 == "run_ms" { printf "%d", $2 * 1000 }' "$scratch/window.out")
    join_us=$(awk '$1 == "join_stage_ms" { printf "%d", $2 * 1000 }' "$scratch/window.out")
    gap_ms=$(awk '$1 == "longest_gap_ms" { print $2 }' "$scratch/window.out")
    echo "window $run_us $join_us" >> "$scratch/results"
    echo "  window    $run_us us (joins $join_us us), longest gap $gap_ms ms:" "$(longest_gap_lines)"
}

time_loop() {
    name=$1
    fresh_copy
    start=$(now_us)
    shell_loop "${2:-}"
    end=$(now_us)
    check_outputs "$name"
    echo "$name $((end - start)) $((join_end - start))" >> "$scratch/results"
    printf '  %-9s %d us (joins %d us)\n' "$name" $((end - start)) $((join_end - start))
}

run_loop() {
    time_loop loop
    time_loop loop_read read
}

missed=0
# measure WHERE FOLDER: the rounds in FOLDER, then their figures.
measure() {
    where=$1 work=$2
    echo "$where: $rounds rounds"
    run_rounds
    ratio=$(round_ratio window loop)
    echo "$where: round ratios window/loop:" $(each_round_ratio window loop)
    echo "$where: median window $(median_of window) us, median loop $(median_of loop) us," \
        "median of round ratios window/loop $(printf %.3f "$ratio") (goal <= 1.10)"
    echo "$where: joining: median of round ratios window/loop $(printf %.3f "$(round_ratio window loop 3)");" \
        "median loop with the second read $(median_of loop_read) us," \
        "window/loop_read $(printf %.3f "$(round_ratio window loop_read)")"
    awk -v r="$ratio" 'BEGIN { exit !(r <= 1.10) }' \
        || { echo "missed: on $where the median ratio $(printf %.3f "$ratio") is over 1.10" >&2; missed=1; }
    rm -rf "$work"
}

measure exFAT "$mounted/card"
measure "the local disk" "$scratch/work"
exit "$missed"
