# Shared by the benchmarks that time the window against a plain shell loop doing
# the same work; sourced, not run. The sourcing script sets card, work, scratch
# and rounds, and defines run_window and run_loop, each of which appends
# "NAME MICROSECONDS" lines to $scratch/results.

fresh_copy() {
    rm -rf "$work"
    cp -a "$card" "$work"
    sync
}

now_us() {
    echo $(( $(date +%s%N) / 1000 ))
}

median() {
    sort -n | awk '{ v[NR] = $1 }
        END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# median_of NAME: the median of NAME's results over the rounds
median_of() {
    awk -v name="$1" '$1 == name { print $2 }' "$scratch/results" | median
}

# round_ratio A B: the median over rounds of A / B; within a round both share the load
round_ratio() {
    awk -v a="$1" -v b="$2" '$1 == a { x[++na] = $2 } $1 == b { y[++nb] = $2 }
        END { for (i = 1; i <= na; i++) print x[i] / y[i] }' "$scratch/results" | median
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
