#!/usr/bin/env bash
# Measures the idle footprint of zevagent against the simulated cell, run as the demo runs it:
# waits until start-up has settled (servers discovered, a PMI round after the first filed), then
# samples /proc for 60 seconds and stops the agent. The last line printed is
#   footprint: idle-cpu-percent=<x> rss-mib=<y>
# (CPU in percent of one core over the 60 s; RSS the largest resident size seen, in MiB).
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
sim_agent_start > "$VUAXO_LOG_PATH/footprint-agent.out" 2>&1
echo "agent $SIM_AGENT_PID started; its output is in $VUAXO_LOG_PATH/footprint-agent.out"

ctl() { "$SIM_ZEVCTL" --socket "$ZEV_CONSOLE_SOCKET" "$@" 2>/dev/null; }
# Rows of a table: the count on its OK line.
rows() { ctl QUERY "$1" | sed -n 's/^OK \([0-9]*\) rows$/\1/p'; }

# Settled: a server subnode is registered and a PMI round after the first is filed (the rows of
# a table carry a later time stamp than the first ones seen), so the in-process JVM's start-up
# work is over.
stamp() { # the sdate_time of the first row of a table
    ctl QUERY "$1" | awk 'NR == 1 { at = index($0, "sdate_time") } NR == 2 && at { print substr($0, at, 16) }'
}
filedTable() { # the first table with rows
    local table
    for table in $(ctl TABLES | sed -n 's/^TABLE ZEV\.\([A-Z0-9]*\) .*/\1/p'); do
        [ "$(rows "$table")" -gt 0 ] 2>/dev/null && { echo "$table"; return 0; }
    done
    return 1
}
start=$SECONDS
table= first=
until servers=$(ctl SUBNODES | grep -c '^SUBNODE ' || true); [ "${servers:-0}" -gt 0 ] &&
      { [ -n "$table" ] || { table=$(filedTable) && first=$(stamp "$table"); }; } &&
      [ -n "$first" ] && [ "$(stamp "$table")" != "$first" ]; do
    sim_agent_alive || { echo "the agent ended during start-up" >&2; exit 1; }
    if [ $((SECONDS - start)) -gt "$limit" ]; then
        echo "start-up did not settle within $limit s (subnodes: ${servers:-0}, table: ${table:-none})" >&2
        exit 1
    fi
    sleep 1
done
echo "settled after $((SECONDS - start)) s: $servers subnodes, two PMI rounds filed ($table)"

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
sim_agent_stop || { echo "the agent's stop failed" >&2; exit 1; }
trap - EXIT
awk -v used=$((last - first)) -v tck="$ticks" -v s="$seconds" -v kib="$peak" 'BEGIN {
    printf "footprint: idle-cpu-percent=%.2f rss-mib=%.1f\n", 100 * used / tck / s, kib / 1024 }'
