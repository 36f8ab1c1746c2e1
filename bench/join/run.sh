#!/bin/sh
# Times bench_join against cat on about 2 GiB of segments: 40 of 50 MiB and
# 2000 of 1 MiB, in alternating rounds. The join waits until its file and the
# file's name are on the disk, as it must before segments are deleted, so cat
# is followed by sync of its output and of the output's folder, which waits for
# the same. Reports per case the median over rounds of the join/cat time ratio,
# the join timed from the worker's start to its end (the window's process is
# running already; this one's start-up is reported apart), and the join's peak
# resident memory next to its floor (the same program joining one tiny segment).
# Everything is measured twice: on the quiet machine, and while a busy loop that
# this script starts and stops keeps one core busy. Goals in both states: ratio
# at most 1.05, CPU time (user+sys) at most 1.3 times cat's, peak within a few
# MiB of the floor.
#
# usage: bench/join/run.sh PATH/TO/bench_join [SCRATCH_PARENT] [ROUNDS]
# Build with -DVELMOR_BUILD_BENCHMARKS=ON. The segments stay in the page cache
# (warm), so the figures compare the two programs rather than the disk; dirty
# data is synced before every timed run so that no run pays for another's writes.
set -eu
. "$(dirname "$0")/../common.sh"

bench_join=${1:?usage: run.sh PATH/TO/bench_join [SCRATCH_PARENT] [ROUNDS]}
parent=${2:-${TMPDIR:-/tmp}}
rounds=${3:-9}
# GNU time, for the peak memory and the CPU time
start_bench join "$bench_join" /usr/bin/time
busy_pid=
stop_busy() {
    [ -z "$busy_pid" ] || kill "$busy_pid" 2> /dev/null || :
    busy_pid=
}
before_exit() { stop_busy; }
mkdir "$scratch/large" "$scratch/small" "$scratch/tiny"

echo "making segments in $scratch"
head -c 52428800 /dev/urandom > "$scratch/seed"
i=0
while [ $i -lt 40 ]; do
    cp "$scratch/seed" "$scratch/large/cam0_logger_1_$(printf %02d $i).ts"
    i=$((i + 1))
done
rm "$scratch/seed"
cat "$scratch"/large/*.ts \
    | (cd "$scratch/small" && split -b 1048576 -d -a 4 --additional-suffix=.ts - cam1_logger_2_)
head -c 188 /dev/urandom > "$scratch/tiny/cam2_logger_3_0.ts"

joined=$scratch/joined.ts
catted=$scratch/catted.ts
# cat_synced SEGMENT...: cat into $catted, then wait until its data and its name are on the disk
cat > "$scratch/cat_synced" << EOF
#!/bin/sh
cat "\$@" > "$catted" && exec sync "$catted" "$scratch"
EOF
chmod +x "$scratch/cat_synced"

# timed NAME STDOUT COMMAND...: appends "NAME wall_us peak_KiB cpu_s copy_us" to
# results, where copy_us is what bench_join printed, or wall_us for cat
timed() {
    name=$1 stdout=$2
    shift 2
    # Both, always: on ext4 a write runs at another pace right after the
    # deletion of a file of its own size, so every run starts from that state.
    rm -f "$joined" "$catted"
    sync
    start=$(now_us)
    if ! /usr/bin/time -f '%M %U %S' -o "$scratch/usage" "$@" > "$stdout" 2> "$scratch/stderr"; then
        cat "$scratch/stderr" >&2
        exit 1
    fi
    wall_us=$(( $(now_us) - start ))
    copy_us=$wall_us
    [ "$name" = cat ] || copy_us=$(cat "$stdout")
    awk -v name="$name" -v wall="$wall_us" -v copy="$copy_us" '{ print name, wall, $1, $2 + $3, copy }' \
        "$scratch/usage" >> "$scratch/results"
}

: > "$scratch/results"
timed join "$scratch/copy_us" "$bench_join" "$scratch/floor.ts" "$scratch"/tiny/*.ts
floor_kib=$(values join 3)
echo "floor: one 188-byte segment: join peak RSS $floor_kib KiB," \
    "process $(values join 2) us, of which the join $(values join 5) us"

# measure STATE: every case, its rounds and its report, under the given machine state
measure() {
    state=$1
    for case in large small; do
        set -- "$scratch/$case"/*.ts
        : > "$scratch/results"
        round=1
        while [ "$round" -le "$rounds" ]; do
            if [ $((round % 2)) -eq 1 ]; then
                timed join "$scratch/copy_us" "$bench_join" "$joined" "$@"
                timed cat "$scratch/cat.out" "$scratch/cat_synced" "$@"
            else
                timed cat "$scratch/cat.out" "$scratch/cat_synced" "$@"
                timed join "$scratch/copy_us" "$bench_join" "$joined" "$@"
            fi
            round=$((round + 1))
        done
        "$bench_join" "$joined" "$@" > /dev/null 2> "$scratch/stderr" \
            || { cat "$scratch/stderr" >&2; exit 1; }
        cat "$@" > "$catted"
        cmp "$joined" "$catted" || { echo "join and cat outputs differ" >&2; exit 1; }
        rm -f "$joined" "$catted"

        peak_kib=$(values join 3 | sort -n | tail -n 1)
        echo "$case, $state machine: $# segments, $rounds rounds, warm page cache"
        echo "  join us: $(values join 5 | tr '\n' ' ')"
        echo "  cat us:  $(values cat 5 | tr '\n' ' ')"
        echo "  join user+sys s: $(values join 4 | tr '\n' ' ')"
        echo "  cat user+sys s:  $(values cat 4 | tr '\n' ' ')"
        echo "  medians: join $(median_of join 5) us, cat $(median_of cat 5) us;" \
            "median of round ratios join/cat $(printf %.3f "$(round_ratio join cat 5)") (goal <= 1.05)"
        echo "  whole processes, start-up included: median of round ratios join/cat:" \
            "wall $(printf %.3f "$(round_ratio join cat 2)"), user+sys $(printf %.3f "$(round_ratio join cat 4)") (goal <= 1.3)"
        echo "  join peak RSS $peak_kib KiB = floor + $((peak_kib - floor_kib)) KiB"
    done
}

measure quiet
# A second process keeps one core busy, as a compiler or a virus scan would.
sh -c 'while :; do :; done' &
busy_pid=$!
measure busy
stop_busy
