#!/usr/bin/env bash
# The demo's run and stop, as scripts/run-demo.sh does them through scripts/sim-agent.sh, on a
# built tree: a second run while one is live is refused and leaves the first alone; SIGTERM to
# the demo leaves no console socket, no agent process and no server process (server1's data
# collector, which the demo starts) behind, and the demo ends with 143 as a shell that SIGTERM
# ends does. Start, a poll of server1's data collector and stop
# are routine: the agent's log holds no error-severity message, and a table of the collector's
# data asked for before its first poll draws no warning that the collector is disabled. The
# demo's own intervals stand (its collector poll every 15 s), so the run lasts about as long as
# the start and the first poll take. The demo ships its profiler restrictions file beside its
# parameter file, so its start warns of nothing but, at most once per server, a table asked for
# while a server's data is not there (message 28). A run while another process holds the
# parameter file's collector port is refused with one line naming the port and that process,
# before server1 starts: its data collector would report to the port's holder.
# Usage: demo-lifecycle.sh SOURCE_DIR BUILD_DIR
set -u
. "$(dirname "$0")/demo-kit.sh"
src=$1
build=$2
dir=$(mktemp -d) || exit 1
cleanup() {
    [ -n "${demo:-}" ] && kill -KILL "$demo" 2>/dev/null
    [ -n "${holder:-}" ] && kill -KILL "$holder" 2>/dev/null
    [ -s "$dir/agent.pid" ] && kill -KILL "$(cat "$dir/agent.pid")" 2>/dev/null
    [ -s "$dir/taken.pid" ] && kill -KILL "$(cat "$dir/taken.pid")" 2>/dev/null
    [ -x "$dir/was61/profiles/AppSrv01/bin/stopServer.sh" ] &&
        "$dir/was61/profiles/AppSrv01/bin/stopServer.sh" server1 > /dev/null 2>&1
    rm -rf "$dir"
}
trap cleanup EXIT
export VUAXO_LOG_PATH=$dir/logs
export ZEV_CONSOLE_SOCKET=$dir/logs/zevagent.sock
zevctl=$build/platform/framework/zevctl
# The demo's parameter file on a collector port of this test's own and a cell of its own.
port=$((61000 + ($$ * 7) % 2000))
demo_cell "$src" "$build" "$dir" "$port" || fail "the demo's cell could not be laid out"

demo_run() {
    exec bash -c '. "$1/scripts/sim-agent.sh"
             sim_agent_setup "$2" || exit 1
             sim_agent_stop_on_signals
             sim_agent_start "$3" || exit 1
             echo "$SIM_AGENT_PID" > "$4"
             sim_agent_wait' demo "$src" "$build" "$dir/zev.xml" "$1"
}

# Another process on the collector port: the run is refused before it starts anything.
hold_port "$port" "$dir/holder.ready" || fail "no process of this test listens on port $port: taken?"
(demo_run "$dir/taken.pid") > "$dir/taken.out" 2>&1 &
taken_run=$!
tries=0
while kill -0 "$taken_run" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -gt 600 ] && { kill -TERM "$taken_run"; fail "a run on a taken port was not refused: $(cat "$dir/taken.out")"; }
    sleep 0.1
done
wait "$taken_run" && fail "a run on a taken port ended with status 0: $(cat "$dir/taken.out")"
taken=$(cat "$dir/taken.out")
[ "$(wc -l < "$dir/taken.out")" -eq 1 ] || fail "the refusal is not one line: $taken"
case $taken in
    "refused: collector port $port "*"process $holder (perl)"*) ;;
    *) fail "the refusal does not name port $port and process $holder: $taken" ;;
esac
[ -e "$dir/taken.pid" ] && fail "the refused run started an agent"
[ -n "$(awk '$1 == "server1" && $2 == 3' "$state" 2>/dev/null)" ] && fail "the refused run started server1"
kill -KILL "$holder"
wait "$holder" 2>/dev/null
holder=

(demo_run "$dir/agent.pid") > "$dir/demo.out" 2>&1 &
demo=$!
await_demo_console "$demo" || fail "$why"
agent=$(cat "$dir/agent.pid")
server=$(awk '$1 == "server1" && $2 == 3 { print $3 }' "$state" 2>/dev/null)
[ -n "$server" ] && kill -0 "$server" 2>/dev/null || fail "server1's process does not run (state: $(cat "$state" 2>/dev/null))"
tr '\0' '\n' < "/proc/$server/cmdline" | grep -qxF com.telvor.zev.collector.Main ||
    fail "server1's process $server is not the data collector"

tries=0
until grep -q "ZEV0012I A data collector has connected for application server server1" "$dir/demo.out"; do
    tries=$((tries + 1))
    [ "$tries" -gt 1200 ] && fail "server1's data collector was never admitted"
    sleep 0.1
done
# Asked at once, inside the 15 s before the collector's first poll: no rows yet, and no warning.
"$zevctl" --socket "$ZEV_CONSOLE_SOCKET" QUERY ZEVTHREAD WHERE server_nam EQ server1 > /dev/null ||
    fail "ZEVTHREAD did not answer"
tries=0
until "$zevctl" --socket "$ZEV_CONSOLE_SOCKET" QUERY ZEVTHREAD WHERE server_nam EQ server1 | grep -q "^OK [1-9]"; do
    tries=$((tries + 1))
    [ "$tries" -gt 120 ] && fail "server1's threads never came with a poll"
    sleep 0.5
done

second=$( (demo_run "$dir/second.pid") 2>&1) && fail "a second run was not refused: $second"
echo "$second" | grep -q "^refused: " || fail "the second run did not say why: $second"
[ -e "$dir/second.pid" ] && fail "the refused run started an agent"
"$zevctl" --socket "$ZEV_CONSOLE_SOCKET" TABLES > /dev/null || fail "the first demo's console is gone"

kill -TERM "$demo"
wait "$demo"
status=$?
demo=
[ "$status" -eq 143 ] || fail "the demo ended with status $status, not 143 as SIGTERM's"
kill -0 "$agent" 2>/dev/null && fail "agent $agent still runs"
kill -0 "$server" 2>/dev/null && fail "server1's data collector $server still runs"
[ -e "$ZEV_CONSOLE_SOCKET" ] && fail "the console socket is left behind"
grep -q "Every agent thread has ended" "$dir/demo.out" || fail "no end of the agent's threads"
grep -E " ZEV[0-9]{4}[ES] " "$dir/demo.out" && fail "error-severity messages in the agent's log"
grep -E " ZEV[0-9]{4}W " "$dir/demo.out" | grep -v " ZEV0028W " && fail "warnings in the agent's log"
grep " ZEV0028W .*collector for .* data is disabled" "$dir/demo.out" &&
    fail "a collector reported disabled before its first poll"
echo "PASS"
