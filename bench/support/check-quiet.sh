#!/bin/sh
# Runs one benchmark of a program briefly and fails when the program's output holds a line of
# the agent's log or trace, which start with "<date> <time>" (the benchmark's own context line
# writes its date with a "T"), or the trace's note that it fell back to standard error.
# Usage: check-quiet.sh <benchmark program> <benchmark filter>
out=$("$1" --benchmark_filter="$2" --benchmark_min_time=0.01 2>&1)
rc=$?
printf '%s\n' "$out"
if [ "$rc" -ne 0 ]; then
    echo "check-quiet: $1 ended with status $rc" >&2
    exit 1
fi
if printf '%s\n' "$out" | grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}|ZEV_TRACE_FILE'; then
    echo "check-quiet: the agent's log reached the output of $1" >&2
    exit 1
fi
