#!/bin/sh
# Starts zevagent on a parameter file, waits until its console answers zevctl TABLES,
# sends the given stop signal and expects a clean exit (status 0) with the shut-down line and
# no console socket left behind.
set -u
agent=$1
zevctl=$2
parms=$3
sig=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VUAXO_LOG_PATH="$dir"
export ZEV_CONSOLE_SOCKET="$dir/console.sock"
cd "$dir"
# SIGHUP at its default, whatever this test inherited: an agent that inherits it ignored keeps
# it so. env execs the agent, so the process id is the agent's.
env --default-signal=HUP "$agent" "$parms" > "$dir/out" 2>&1 &
pid=$!
tries=0
until "$zevctl" TABLES > "$dir/tables" 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "zevagent did not answer its console:"; cat "$dir/out" "$dir/tables"
        kill -KILL "$pid" 2>/dev/null; exit 1
    fi
    sleep 0.1
done
kill "-$sig" "$pid"
wait "$pid"
status=$?
cat "$dir/out"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -q "Receive Signal = " "$dir/out" || { echo "no signal line"; exit 1; }
grep -q "Agent shutdown occurred" "$dir/out" || { echo "no shut-down line"; exit 1; }
[ -e "$ZEV_CONSOLE_SOCKET" ] && { echo "the console socket is left behind"; exit 1; }
exit 0
