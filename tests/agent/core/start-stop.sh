#!/bin/sh
# Starts zevagent on a parameter file, waits until its console answers zevctl TABLES,
# sends the given stop signal and expects a clean exit (status 0) with the shut-down line and
# no console socket left behind.
#
# With "hangup-ignored" as fifth argument the agent starts with SIGHUP ignored, as nohup starts
# it: a SIGHUP (the terminal closing) must find it serving its console still, and the stop
# signal must be the only one it took.
#
# With "threads-refused" the system refuses the agent every thread once it serves, as at its
# thread limit: its console tells zevctl so, the agent traces each refusal, and the stop signal
# still ends it as it ends an agent that has threads, every agent thread ended, no abort.
set -u
agent=$1
zevctl=$2
parms=$3
sig=$4
mode=${5:-}
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export VUAXO_LOG_PATH="$dir"
export ZEV_CONSOLE_SOCKET="$dir/console.sock"
cd "$dir"
fail() { echo "FAIL: $*"; cat "$dir/out"; kill -KILL "$pid" 2>/dev/null; exit 1; }
# Otherwise SIGHUP at its default, whatever this test inherited: an agent that inherits it
# ignored keeps it so. env execs the agent, so the process id is the agent's.
if [ "$mode" = hangup-ignored ]; then hangup=--ignore-signal=HUP; else hangup=--default-signal=HUP; fi
if [ "$mode" = threads-refused ]; then refuse=ZEV_FAKE_REFUSE_THREADS=serving; else refuse=ZEV_FAKE_REFUSE_THREADS=; fi
env "$hangup" "$refuse" "$agent" "$parms" > "$dir/out" 2>&1 &
pid=$!
tries=0
until "$zevctl" TABLES > "$dir/tables" 2>&1; do
    if [ "$mode" = threads-refused ] && grep -q "^ERROR no thread to serve the request: " "$dir/tables"; then
        break
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
        fail "zevagent did not answer its console: $(cat "$dir/tables")"
    fi
    sleep 0.1
done
if [ "$mode" = hangup-ignored ]; then
    kill -HUP "$pid" || fail "no process to send SIGHUP to"
    "$zevctl" TABLES > "$dir/tables" 2>&1 || fail "the console does not answer after SIGHUP: $(cat "$dir/tables")"
fi
kill "-$sig" "$pid" || fail "no process to send SIG$sig to"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "Receive Signal = " "$dir/out" || fail "no signal line"
if [ "$mode" = hangup-ignored ]; then
    grep -q "Receive Signal = 15" "$dir/out" || fail "no SIGTERM line"
    grep -Eq "Receive Signal = 1([^0-9]|$)" "$dir/out" && fail "the agent took SIGHUP"
fi
grep -q "Agent shutdown occurred" "$dir/out" || fail "no shut-down line"
if [ "$mode" = threads-refused ]; then
    grep -q "console: no thread to serve a request, its client is told so and closed" "$dir/out" ||
        fail "the refused request is not traced"
    grep -q "The shut-down runs without its watchdog" "$dir/out" || fail "no line of the watchdog's absence"
    grep -q "Every agent thread has ended" "$dir/out" || fail "the shut-down did not end"
    grep -q "terminate called" "$dir/out" && fail "the agent aborted"
fi
[ -e "$ZEV_CONSOLE_SOCKET" ] && fail "the console socket is left behind"
cat "$dir/out"
exit 0
