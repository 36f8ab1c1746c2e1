# Shared by the benchmark scripts; sourced, not run.

# start_bench NAME PROGRAM TOOL...: checks that PROGRAM (the built benchmark) runs
# and that every TOOL is there, then makes the scratch folder $scratch under
# $parent, removed when the script ends, also on an interrupt. A script that
# leaves more behind defines before_exit. The window keeps its run logs and
# folder locks in the scratch folder rather than in the user's own folders.
start_bench() {
    name=$1 program=$2
    shift 2
    [ -x "$program" ] || { echo "not executable: $program" >&2; exit 2; }
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 2; }
    done
    scratch=$(mktemp -d "$parent/velmor-$name-bench.XXXXXX")
    trap 'before_exit; rm -rf "$scratch"' EXIT
    trap 'exit 130' INT TERM
    export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
}

before_exit() { :; }

now_us() {
    echo $(( $(date +%s%N) / 1000 ))
}

median() {
    sort -n | awk '{ v[NR] = $1 }
        END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# values NAME [FIELD]: one field (the second by default) of every result of NAME
# in $scratch/results, in round order
values() {
    awk -v name="$1" -v field="${2:-2}" '$1 == name { print $field }' "$scratch/results"
}

# median_of NAME [FIELD]: the median of NAME's results over the rounds
median_of() {
    values "$@" | median
}

# round_ratios A B [FIELD]: A / B of every round, in round order; within a round
# both share the load
round_ratios() {
    awk -v a="$1" -v b="$2" -v field="${3:-2}" '$1 == a { x[++na] = $field } $1 == b { y[++nb] = $field }
        END { for (i = 1; i <= na; i++) print (y[i] > 0) ? x[i] / y[i] : 1 }' "$scratch/results"
}

# round_ratio A B [FIELD]: the median over rounds of A / B
round_ratio() {
    round_ratios "$@" | median
}

# each_round_ratio A B [FIELD]: A / B of every round, to three places, for the report
each_round_ratio() {
    round_ratios "$@" | awk '{ printf "%.3f\n", $1 }'
}

# longest_gap_lines: the log lines on either side of the window's longest event-loop gap
longest_gap_lines() {
    echo "$(sed -n 's/^longest_gap_line_before //p' "$scratch/window.out")" \
        "->" "$(sed -n 's/^longest_gap_line_after //p' "$scratch/window.out")"
}

# The window against a plain shell loop doing the same work: the sourcing script
# sets card and work, and defines run_window and run_loop, each of which appends
# "NAME MICROSECONDS" lines to $scratch/results.

fresh_copy() {
    rm -rf "$work"
    cp -a "$card" "$work"
    sync
}

# One warm-up of each, not counted (the first runs pay for loading ffmpeg and Qt),
# then $rounds rounds in alternating order.
run_rounds() {
    : > "$scratch/results"
    run_window > /dev/null
    run_loop > /dev/null
    : > "$scratch/results"
    round=1
    while [ "$round" -le "$rounds" ]; do
        echo "round $round"
        if [ $((round % 2)) -eq 1 ]; then
            run_window
            run_loop
        else
            run_loop
            run_window
        fi
        round=$((round + 1))
    done
}
