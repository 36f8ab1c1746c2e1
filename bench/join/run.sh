#!/bin/sh
# Times bench_join against cat on about 2 GiB of segments: 40 of 50 MiB and
# 2000 of 1 MiB, in alternating rounds. Reports per case the median join/cat
# time ratio and the join's peak resident memory next to its floor (the same
# program joining one tiny segment).
#
# usage: bench/join/run.sh PATH/TO/bench_join [SCRATCH_PARENT] [ROUNDS]
# Build with -DVELMOR_BUILD_BENCHMARKS=ON. The segments stay in the page cache
# (warm), so the figures compare the two programs rather than the disk; dirty
# data is synced before every timed run so that no run pays for another's writes.
set -eu

bench_join=$1
parent=${2:-${TMPDIR:-/tmp}}
rounds=${3:-5}
[ -x "$bench_join" ] || { echo "not executable: $bench_join" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time at /usr/bin/time" >&2; exit 2; }

scratch=$(mktemp -d "$parent/velmor-join-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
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

# timed NAME STDOUT COMMAND...: appends "NAME microseconds peak_KiB" to results
timed() {
    name=$1 stdout=$2
    shift 2
    case $name in
        join) rm -f "$joined" ;;
        cat) rm -f "$catted" ;;
    esac
    sync
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$scratch/rss" "$@" > "$stdout"
    end=$(date +%s%N)
    echo "$name $(( (end - start) / 1000 )) $(cat "$scratch/rss")" >> "$scratch/results"
}

median() {
    sort -n | awk '{ v[NR] = $1 }
        END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

/usr/bin/time -f %M -o "$scratch/rss" "$bench_join" "$scratch/floor.ts" "$scratch"/tiny/*.ts 2>/dev/null
floor_kib=$(cat "$scratch/rss")
echo "floor: join peak RSS $floor_kib KiB for one 188-byte segment"

for case in large small; do
    set -- "$scratch/$case"/*.ts
    : > "$scratch/results"
    round=1
    while [ "$round" -le "$rounds" ]; do
        if [ $((round % 2)) -eq 1 ]; then
            timed join /dev/null "$bench_join" "$joined" "$@" 2>/dev/null
            timed cat "$catted" cat "$@"
        else
            timed cat "$catted" cat "$@"
            timed join /dev/null "$bench_join" "$joined" "$@" 2>/dev/null
        fi
        round=$((round + 1))
    done
    cmp "$joined" "$catted" || { echo "join and cat outputs differ" >&2; exit 1; }
    rm -f "$joined" "$catted"

    join_us=$(awk '$1 == "join" { print $2 }' "$scratch/results" | median)
    cat_us=$(awk '$1 == "cat" { print $2 }' "$scratch/results" | median)
    ratio=$(awk '$1 == "join" { j[++nj] = $2 } $1 == "cat" { c[++nc] = $2 }
        END { for (i = 1; i <= nj; i++) print j[i] / c[i] }' "$scratch/results" | median)
    peak_kib=$(awk '$1 == "join" { print $3 }' "$scratch/results" | sort -n | tail -n 1)
    echo "$case: $# segments, $rounds rounds: join median $join_us us, cat median $cat_us us," \
        "median round ratio join/cat $(printf %.3f "$ratio");" \
        "join peak RSS $peak_kib KiB = floor + $((peak_kib - floor_kib)) KiB"
done
