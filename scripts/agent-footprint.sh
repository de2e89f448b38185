#!/usr/bin/env bash
# Measures the idle footprint of zevagent against the simulated cell, run as the demo runs it:
# server1's process is its data collector, connected to the agent and polled. Waits until
# start-up has settled (servers discovered, a PMI round after the first filed, the collector
# admitted), then samples /proc for 60 seconds, counting the collector's polls, and stops the
# agent with SIGTERM: it must end within 10 seconds, and once the demo has ended (server1 stopped
# with it) no agent, no data collector and no socket of theirs may be left. The last line is
#   footprint: idle-cpu-percent=<x> rss-mib=<y> polls=<n> stop-seconds=<s>
# (CPU in percent of one core over the 60 s; RSS the largest resident size seen, in MiB; the
# collector's polls filed while measured; the agent's time from SIGTERM to its end).
# Usage: agent-footprint.sh [build-dir]   (a build with agent/core/zevagent and sim/;
# build/demo by default). ZEV_FOOTPRINT_SECONDS changes the 60 s, ZEV_FOOTPRINT_SETTLE_LIMIT
# the 600 s allowed for settling.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sim-agent.sh
sim_agent_setup "${1:-build/demo}"
seconds=${ZEV_FOOTPRINT_SECONDS:-60}
limit=${ZEV_FOOTPRINT_SETTLE_LIMIT:-600}
trap 'sim_agent_stop' EXIT
trap 'exit 130' INT TERM
sim_agent_start_measured footprint
# The numbered messages and the trace go to the trace file; the .out file holds only what is
# written outside them (a JVM's or a sanitizer's report), and is empty in a sound run.
echo "agent $SIM_AGENT_PID started; its messages and trace are in $SIM_POLL_TRACE," \
     "anything else it writes in $VUAXO_LOG_PATH/footprint-agent.out"
sim_agent_settle "$limit" || exit 1
standin=$(awk '$1 == "server1" && $2 == 3 { print $3 }' "$SIM_CELL_TREE/logs/zevsim.state")
port=$(sed -n 's/.*[[:space:]]CollectorSessionPort="\([0-9]*\)".*/\1/p' "$SIM_ROOT/sim/zev.xml" | head -n 1)
firstPolls=$(sim_polls)

ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$SIM_AGENT_PID/stat"; }
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$SIM_AGENT_PID/status"; }
first=$(cpu)
peak=0
for ((i = 0; i < seconds; i++)); do
    sleep 1
    sim_agent_alive || { echo "the agent ended while measured" >&2; exit 1; }
    r=$(rss)
    [ "$r" -gt "$peak" ] && peak=$r
done
last=$(cpu)
measuredPolls=$(( $(sim_polls) - firstPolls ))
[ "$(sim_collector)" = 1 ] || { echo "server1's data collector was not connected at the end" >&2; exit 1; }

# SIGTERM: the agent ends within 10 s; the demo's end then stops server1.
agent=$SIM_AGENT_PID
stopStart=$(date +%s%N)
kill -TERM "$agent"
while kill -0 "$agent" 2>/dev/null && [ -z "$(awk '$3 == "Z"' "/proc/$agent/stat" 2>/dev/null)" ]; do
    [ $(( ($(date +%s%N) - stopStart) / 1000000000 )) -ge 10 ] && { echo "the agent did not end within 10 s of SIGTERM" >&2; exit 1; }
    sleep 0.05
done
stopSeconds=$(awk -v ns=$(( $(date +%s%N) - stopStart )) 'BEGIN { printf "%.1f", ns / 1e9 }')
sim_agent_wait || { echo "the agent's stop failed" >&2; exit 1; }
trap - EXIT
# Nothing left: no agent, no data collector, no console socket, no socket on the collector port.
left=
kill -0 "$agent" 2>/dev/null && left="$left agent $agent;"
[ -n "$standin" ] && kill -0 "$standin" 2>/dev/null && left="$left data collector $standin;"
[ -e "$ZEV_CONSOLE_SOCKET" ] && left="$left console socket;"
hexport=$(printf '%04X' "${port:-0}")
# Listening (0A) or connected (01) TCP sockets on the port; one closed a moment ago may linger
# in TIME_WAIT, which holds no process.
awk -v p=":$hexport" '(substr($2, length($2) - 4) == p || substr($3, length($3) - 4) == p) && ($4 == "0A" || $4 == "01")' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null | grep -q . && left="$left socket on port $port;"
[ -z "$left" ] || { echo "left behind:$left" >&2; exit 1; }
echo "stopped in $stopSeconds s; no agent, data collector or socket left"
awk -v used=$((last - first)) -v tck="$ticks" -v s="$seconds" -v kib="$peak" -v polls="$measuredPolls" \
    -v stop="$stopSeconds" 'BEGIN {
    printf "footprint: idle-cpu-percent=%.2f rss-mib=%.1f polls=%d stop-seconds=%s\n", 100 * used / tck / s, kib / 1024, polls, stop }'
