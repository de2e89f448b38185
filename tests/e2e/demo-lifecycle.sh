#!/usr/bin/env bash
# The demo's run and stop, as scripts/run-demo.sh does them through scripts/sim-agent.sh, on a
# built tree: a second run while one is live is refused and leaves the first alone; SIGTERM to
# the demo leaves no console socket and no agent process behind.
# Usage: demo-lifecycle.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
dir=$(mktemp -d)
cleanup() {
    [ -n "${demo:-}" ] && kill -KILL "$demo" 2>/dev/null
    [ -s "$dir/agent.pid" ] && kill -KILL "$(cat "$dir/agent.pid")" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$dir/demo.out" 2>/dev/null; exit 1; }
export VUAXO_LOG_PATH=$dir/logs
export ZEV_CONSOLE_SOCKET=$dir/logs/zevagent.sock
zevctl=$build/platform/framework/zevctl
# The demo's parameter file on a collector port of this test's own.
port=$((61000 + ($$ * 7) % 2000))
sed "s/CollectorSessionPort=\"[0-9]*\"/CollectorSessionPort=\"$port\"/" "$src/sim/zev.xml" > "$dir/zev.xml"

demo_run() {
    exec bash -c '. "$1/scripts/sim-agent.sh"
             sim_agent_setup "$2" || exit 1
             trap "sim_agent_stop; exit \$?" INT TERM
             sim_agent_start "$3"
             echo "$SIM_AGENT_PID" > "$4"
             sim_agent_wait' demo "$src" "$build" "$dir/zev.xml" "$1"
}

(demo_run "$dir/agent.pid") > "$dir/demo.out" 2>&1 &
demo=$!
tries=0
until "$zevctl" --socket "$ZEV_CONSOLE_SOCKET" TABLES > /dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -gt 1200 ] && fail "the demo's agent never answered its console"
    kill -0 "$demo" 2>/dev/null || fail "the demo ended during its start"
    sleep 0.1
done
agent=$(cat "$dir/agent.pid")

second=$( (demo_run "$dir/second.pid") 2>&1) && fail "a second run was not refused: $second"
echo "$second" | grep -q "^refused: " || fail "the second run did not say why: $second"
[ -e "$dir/second.pid" ] && fail "the refused run started an agent"
"$zevctl" --socket "$ZEV_CONSOLE_SOCKET" TABLES > /dev/null || fail "the first demo's console is gone"

kill -TERM "$demo"
wait "$demo"
status=$?
demo=
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
kill -0 "$agent" 2>/dev/null && fail "agent $agent still runs"
[ -e "$ZEV_CONSOLE_SOCKET" ] && fail "the console socket is left behind"
grep -q "Every agent thread has ended" "$dir/demo.out" || fail "no end of the agent's threads"
echo "PASS"
