#!/bin/sh
# Started with SIGHUP ignored, as nohup starts it, zevagent leaves SIGHUP ignored: a SIGHUP
# (the terminal closing) finds it serving its console still. SIGTERM then stops it cleanly, and
# SIGTERM is the only signal it took.
set -u
agent=$1
zevctl=$2
parms=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export VUAXO_LOG_PATH="$dir"
export ZEV_CONSOLE_SOCKET="$dir/console.sock"
cd "$dir"
fail() { echo "FAIL: $*"; cat "$dir/out"; kill -KILL "$pid" 2>/dev/null; exit 1; }
# env execs the agent: the process id is the agent's.
env --ignore-signal=HUP "$agent" "$parms" > "$dir/out" 2>&1 &
pid=$!
tries=0
until "$zevctl" TABLES > "$dir/tables" 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
        fail "zevagent did not answer its console: $(cat "$dir/tables")"
    fi
    sleep 0.1
done
kill -HUP "$pid" || fail "no process to send SIGHUP to"
"$zevctl" TABLES > "$dir/tables" 2>&1 || fail "the console does not answer after SIGHUP: $(cat "$dir/tables")"
kill -TERM "$pid" || fail "the agent ended on SIGHUP"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "Receive Signal = 15" "$dir/out" || fail "no SIGTERM line"
grep -Eq "Receive Signal = 1([^0-9]|$)" "$dir/out" && fail "the agent took SIGHUP"
grep -q "Agent shutdown occurred" "$dir/out" || fail "no shut-down line"
[ -e "$ZEV_CONSOLE_SOCKET" ] && fail "the console socket is left behind"
echo PASS
