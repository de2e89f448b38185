#!/bin/sh
# Starts zevagent, waits for its start line, sends the given signal and expects a clean
# exit with the stop line.
set -u
agent=$1
sig=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$agent" > "$dir/out" 2>&1 &
pid=$!
tries=0
until grep -q "zevagent started" "$dir/out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "zevagent did not start:"; cat "$dir/out"; kill -KILL "$pid" 2>/dev/null; exit 1
    fi
    sleep 0.1
done
kill "-$sig" "$pid"
wait "$pid"
status=$?
cat "$dir/out"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -q "zevagent stopped" "$dir/out" || { echo "no stop line"; exit 1; }
