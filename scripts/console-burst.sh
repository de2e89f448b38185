#!/usr/bin/env bash
# Measures what a burst of large console answers leaves behind in zevagent's resident size,
# run against the simulated cell as the demo runs it, except that server1's data collector
# answers every poll with 10 000 method samples (a scenario of the stand-in), so the method
# tables are big. Once start-up has settled (see agent-footprint.sh) and those are filed, the
# agent's resident size is read; then 24 zevctl clients query the tables with the most rows over
# and over for 300 seconds, all at once; 15 seconds after the last one ended the resident size
# is read again. The last line is
#   burst: clients=<n> seconds=<s> answers=<a> rss-start-mib=<x> rss-peak-mib=<y> rss-end-mib=<z> growth-mib=<g> trim=<t>
# and the script fails when the growth is more than 100 MiB.
# Usage: console-burst.sh [build-dir]   (a build with agent/core/zevagent and sim/; build/demo by
# default). ZEV_BURST_CLIENTS, ZEV_BURST_SECONDS, ZEV_BURST_ROWS (method samples per poll),
# ZEV_BURST_TABLES (how many tables) and ZEV_BURST_MAX_GROWTH_MIB change 24, 300, 10000, 4 and
# 100.
# ZEV_BURST_TRIM=off measures the figures to compare with: the agent runs with a preloaded
# malloc_trim that does nothing (built here with cc), so nothing of its heap is trimmed
# (trim=off); the growth is then printed, not checked. By default the agent runs as built
# (trim=agent).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sim-agent.sh
sim_agent_setup "${1:-build/demo}"
clients=${ZEV_BURST_CLIENTS:-24}
seconds=${ZEV_BURST_SECONDS:-300}
methods=${ZEV_BURST_ROWS:-10000}
tableCount=${ZEV_BURST_TABLES:-4}
maxGrowth=${ZEV_BURST_MAX_GROWTH_MIB:-100}
trimMode=${ZEV_BURST_TRIM:-agent}
trap 'sim_agent_stop' EXIT
trap 'exit 130' INT TERM
case $trimMode in
    agent) ;;
    off)
        # The agent, and only the agent, starts with malloc_trim replaced by one that does nothing.
        noTrim=$VUAXO_LOG_PATH/burst-no-trim.so
        printf '#include <stddef.h>\nint malloc_trim(size_t pad) { (void)pad; return 0; }\n' |
            cc -shared -fPIC -O2 -x c -o "$noTrim" - || { echo "cannot build $noTrim" >&2; exit 1; }
        printf '#!/bin/sh\nLD_PRELOAD='"'%s'"' exec '"'%s'"' "$@"\n' "$noTrim" "$SIM_AGENT" > "$VUAXO_LOG_PATH/burst-no-trim-agent"
        chmod +x "$VUAXO_LOG_PATH/burst-no-trim-agent"
        SIM_AGENT=$VUAXO_LOG_PATH/burst-no-trim-agent ;;
    *) echo "ZEV_BURST_TRIM is agent or off, not $trimMode" >&2; exit 2 ;;
esac
# Every poll of server1's collector brings the same methods, one thread each.
scenario=$VUAXO_LOG_PATH/burst-scenario.txt
awk -v n="$methods" 'BEGIN {
    print "on Poll"; print "  type 11"
    for (i = 1; i <= n; i++) {
        print "  row"; printf "    2=%d\n", i
        for (k = 304; k <= 310; k++) printf "    %d=%d\n", k, (i * k) % 1000
        printf "    321=%d\n    322=%d\n", i % 100, i % 50
        printf "    10=\"com.telvor.shop.generated.Service%05d\"\n", i % 500
        printf "    11=\"handleRequestNumber%05d\"\n", i
        print "    320=\"(Ljavax/servlet/http/HttpServletRequest;Ljavax/servlet/http/HttpServletResponse;)V\""
        print "  end"
    }
    print "end" }' > "$scenario"
SIM_CELL_OPTIONS="-Dzev.standin.scenario=$scenario" sim_agent_start_measured burst
echo "agent $SIM_AGENT_PID started; its output is in $VUAXO_LOG_PATH/burst-agent.out"
sim_agent_settle 600 || exit 1
until [ "$(sim_rows ZEVMETHD)" -ge "$methods" ] 2>/dev/null; do
    sim_agent_alive || { echo "the agent ended during start-up" >&2; exit 1; }
    sleep 1
done

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$SIM_AGENT_PID/status"; }
# The tables with the most rows, most first.
tables=$(for table in $(sim_ctl TABLES | sed -n 's/^TABLE ZEV\.\([A-Z0-9]*\) .*/\1/p'); do
             echo "$(sim_rows "$table" || true) $table"
         done | sort -rn | head -n "$tableCount" | awk '$1 > 0 { print $2 }')
[ -n "$tables" ] || { echo "no table has rows" >&2; exit 1; }
echo "tables:" $(for t in $tables; do echo "$t($(sim_rows "$t"))"; done)
start=$(rss)

work=$(mktemp -d) || exit 1
end=$((SECONDS + seconds))
pids=()
for ((c = 0; c < clients; c++)); do
    (
        n=0
        while [ $SECONDS -lt $end ]; do
            for table in $tables; do
                sim_ctl QUERY "$table" > /dev/null || true
                n=$((n + 1))
            done
        done
        echo "$n" > "$work/client-$c"
    ) &
    pids+=($!)
done
peak=$start
while [ $SECONDS -lt $end ]; do
    sleep 1
    sim_agent_alive || { echo "the agent ended during the burst" >&2; exit 1; }
    r=$(rss)
    [ "$r" -gt "$peak" ] && peak=$r
done
wait "${pids[@]}"
answers=$(cat "$work"/client-* | awk '{ n += $1 } END { print n + 0 }')
rm -rf "$work"
sleep 15
sim_agent_alive || { echo "the agent ended after the burst" >&2; exit 1; }
last=$(rss)
awk -v c="$clients" -v s="$seconds" -v a="$answers" -v first="$start" -v peak="$peak" -v last="$last" -v t="$trimMode" 'BEGIN {
    printf "burst: clients=%d seconds=%d answers=%d rss-start-mib=%.1f rss-peak-mib=%.1f rss-end-mib=%.1f growth-mib=%.1f trim=%s\n",
        c, s, a, first / 1024, peak / 1024, last / 1024, (last - first) / 1024, t }'
[ "$trimMode" = off ] || [ $(( (last - start) / 1024 )) -le "$maxGrowth" ] || { echo "the resident size grew by more than $maxGrowth MiB" >&2; exit 1; }
