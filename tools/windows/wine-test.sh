#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest:
#   wine-test.sh WINE PROGRAM [ARGUMENT...]
# The program's output goes through a file that is followed until the program
# ends. Wine's server and services, started by whichever test comes first, and a
# console host that Wine leaves behind when a child is killed as it starts, keep
# open whatever they inherited: CTest would wait on a pipe of theirs until its
# time-out although the test had long ended.
set -u
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
"$@" > "$output" 2>&1 < /dev/null &
program=$!
tail -n +1 -s 0.1 -f --pid="$program" "$output"
wait "$program"
