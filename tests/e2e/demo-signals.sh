#!/usr/bin/env bash
# run-demo.sh stopped by each signal its usage names: Ctrl-C (SIGINT), SIGTERM and SIGHUP each
# stop the agent, then server1, leave no console socket and no process of the run behind, and
# the demo ends as a shell that the signal ends does: 130, 143 and 129. The script runs from a
# copy of the scripts whose build folder holds this build's agent, console client and simulated
# cell (stand-ins for the package installer and cmake record being called and build nothing),
# on the demo's parameter file with a collector port and a copy of the cell of this test's own.
# Usage: demo-signals.sh SOURCE_DIR BUILD_DIR
set -u
. "$(dirname "$0")/demo-kit.sh"
src=$1
build=$2
dir=$(mktemp -d) || exit 1
# Every process of this run names a file of $dir on its command line (the agent its parameter
# file, server1's data collector the same file among its options).
# Matched in the shell itself: no helper of the match has $dir on its own command line.
runProcesses() {
    local p line
    for p in /proc/[0-9]*; do
        line=$(tr '\0' ' ' < "$p/cmdline" 2>/dev/null) || continue
        [[ $line == *"$dir/"* ]] && echo "${p#/proc/}"
    done
}
cleanup() {
    [ -n "${demo:-}" ] && kill -KILL "$demo" 2>/dev/null
    for p in $(runProcesses); do kill -KILL "$p" 2>/dev/null; done
    rm -rf "$dir"
}
trap cleanup EXIT

mkdir -p "$dir/tree/build/demo" "$dir/logs"
demo_scripts "$src" || fail "the demo's scripts could not be copied"
# The build's parts the demo runs; its run lock and logs stay in this test's folder.
for part in agent platform sim; do ln -s "$build/$part" "$dir/tree/build/demo/$part"; done
export ZEV_MSG_PATH=$src/messages
export VUAXO_LOG_PATH=$dir/logs
export ZEV_CONSOLE_SOCKET=$dir/logs/zevagent.sock
zevctl=$build/platform/framework/zevctl

. "$src/scripts/sim-agent.sh"
port=$((61000 + ($$ * 11) % 2000))
while sim_port_holder "$port" > /dev/null; do port=$((port + 1)); done
demo_cell "$src" "$build" "$dir" "$port" || fail "the demo's cell could not be laid out"

# With job control the demo runs in a process group of its own and takes SIGINT as it does
# from a terminal: a shell without it starts a background job with SIGINT ignored.
set -m
for sig in INT TERM HUP; do
    expected=$((128 + $(kill -l "$sig")))
    bash "$dir/tree/scripts/run-demo.sh" "$dir/zev.xml" > "$dir/demo.out" 2>&1 &
    demo=$!
    await_demo_console "$demo" || fail "SIG$sig: $why"
    [ -n "$(awk '$1 == "server1" && $2 == 3 { print $3 }' "$state" 2>/dev/null)" ] ||
        fail "SIG$sig: server1 does not run (state: $(cat "$state" 2>/dev/null))"
    kill "-$sig" "$demo"
    wait "$demo"
    status=$?
    demo=
    [ "$status" -eq "$expected" ] || fail "SIG$sig: the demo ended with status $status, not $expected"
    grep -q "Every agent thread has ended" "$dir/demo.out" || fail "SIG$sig: the agent did not stop cleanly"
    left=$(runProcesses)
    [ -z "$left" ] || fail "SIG$sig: processes of the run are left: $(for p in $left; do tr '\0' ' ' < "/proc/$p/cmdline"; echo; done)"
    [ -e "$ZEV_CONSOLE_SOCKET" ] && fail "SIG$sig: the console socket is left behind"
    [ -n "$(awk '$1 == "server1" && $2 == 3' "$state")" ] && fail "SIG$sig: server1 is still filed running"
done
grep -q "^cmake --build" "$dir/called" || fail "the demo did not build (stand-in) before it ran"
echo PASS
