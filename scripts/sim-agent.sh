# Sourced by run-demo.sh and agent-footprint.sh: runs a built zevagent against the simulated
# WebSphere cell of its build, the way the demo does, and stops it leaving nothing behind.
#
#   sim_agent_setup BUILD_DIR    sets the environment and refuses (status 1) while another
#                                agent of this build runs; holds the build's run lock on fd 9
#   sim_agent_start [PARMFILE]   starts server1 of the simulated cell (its process is the data
#                                collector, set up to report to this parameter file's port), then
#                                the agent in BUILD_DIR/sim; the agent's pid in SIM_AGENT_PID.
#                                Refuses (status 1, one line) while the parameter file's collector
#                                port is taken: server1 would report to whoever holds it
#   sim_port_check PARMFILE      that refusal on its own
#   sim_agent_stop               SIGTERM, waits for the agent, removes a socket it left, stops
#                                server1 (the agent's end ends no server, the demo's end does)
#   sim_agent_stop_on_signals    traps Ctrl-C (SIGINT), SIGTERM and SIGHUP: sim_agent_stop, then
#                                the script ends as a shell ends for that signal (130, 143, 129)
#
# For the scripts that measure the agent:
#   sim_agent_start_measured NAME  sim_agent_start with its numbered messages and trace (the
#                                collector's polls among them) in VUAXO_LOG_PATH/NAME-trace.log,
#                                anything else it writes in NAME-agent.out
#   sim_agent_settle LIMIT       waits (at most LIMIT s) until start-up has settled and server1's
#                                collector is admitted and polled; status 1 when it is not
#   sim_ctl WORD...  sim_rows TABLE  sim_polls  sim_collector   the console, a table's row
#                                count, the polls filed so far, server1's collector flag
#
# The lock is held by this shell only (the agent's descriptors do not inherit it), so an agent
# that dies any way at all never keeps a later run out; the console socket is probed as well,
# for an agent that was started some other way on the same path.

sim_agent_setup() {
    SIM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    SIM_BUILD=$(cd "$1" && pwd)
    SIM_AGENT="$SIM_BUILD/agent/core/zevagent"
    SIM_ZEVCTL="$SIM_BUILD/platform/framework/zevctl"
    for f in "$SIM_AGENT" "$SIM_ZEVCTL" "$SIM_BUILD/sim/home/classes/zevpmiclient.jar"; do
        [ -e "$f" ] || { echo "$f is missing: build $SIM_BUILD first" >&2; return 1; }
    done
    export ZEV_MSG_PATH=${ZEV_MSG_PATH:-$SIM_ROOT/messages}
    export VUAXO_LOG_PATH=${VUAXO_LOG_PATH:-$SIM_BUILD/logs}
    export TELVORHOME=${TELVORHOME:-$SIM_BUILD/sim/home}
    export ZEV_CONSOLE_SOCKET=${ZEV_CONSOLE_SOCKET:-$VUAXO_LOG_PATH/zevagent.sock}
    mkdir -p "$VUAXO_LOG_PATH"
    exec 9>"$SIM_BUILD/zevagent.run.lock"
    if ! flock -n 9 || "$SIM_ZEVCTL" --socket "$ZEV_CONSOLE_SOCKET" TABLES >/dev/null 2>&1; then
        echo "refused: a zevagent of $SIM_BUILD already runs (console $ZEV_CONSOLE_SOCKET);" \
             "stop it first (Ctrl-C in its terminal, or SIGTERM)" >&2
        return 1
    fi
}

# The tree whose scripts start and stop the parameter file's servers: its WASInstanceRoot, else
# its WASAppServerRoot, below BUILD_DIR/sim.
sim_cell_tree() {
    local root
    root=$(sed -n 's/.*[[:space:]]WASInstanceRoot="\([^"]*\)".*/\1/p' "$1" | head -n 1)
    [ -n "$root" ] || root=$(sed -n 's/.*[[:space:]]WASAppServerRoot="\([^"]*\)".*/\1/p' "$1" | head -n 1)
    case $root in /*) echo "$root" ;; *) echo "$SIM_BUILD/sim/$root" ;; esac
}

# Starts the demo's monitored server as its start script does, with the data collector's JVM
# options naming the agent's parameter file (as ConfigurationSetup leaves them), and the options
# of SIM_CELL_OPTIONS (one per line) when set.
sim_cell_start() {
    SIM_CELL_TREE=$(sim_cell_tree "$1")
    [ -x "$SIM_CELL_TREE/bin/startServer.sh" ] || { SIM_CELL_TREE=; return 0; }
    mkdir -p "$SIM_CELL_TREE/config/zevsim"
    { printf '%s\n' "-Dcom.telvor.zev.instrument.agent_parms=$1"
      [ -z "${SIM_CELL_OPTIONS:-}" ] || printf '%s\n' "$SIM_CELL_OPTIONS"
    } > "$SIM_CELL_TREE/config/zevsim/server1.options"
    "$SIM_CELL_TREE/bin/startServer.sh" server1 > /dev/null 9>&- || echo "server1 did not start" >&2
}

sim_cell_stop() {
    [ -n "${SIM_CELL_TREE:-}" ] || return 0
    "$SIM_CELL_TREE/bin/stopServer.sh" server1 > /dev/null 9>&- || echo "server1 did not stop" >&2
    SIM_CELL_TREE=
}

# The collector port a parameter file names: CollectorSessionPort, else its older name
# JVMProfilingPort, else the agent's default.
sim_collector_port() {
    local port
    port=$(sed -n 's/.*[[:space:]]CollectorSessionPort="[[:space:]]*\([0-9]*\)[[:space:]]*".*/\1/p' "$1" | head -n 1)
    [ -n "$port" ] || port=$(sed -n 's/.*[[:space:]]JVMProfilingPort="[[:space:]]*\([0-9]*\)[[:space:]]*".*/\1/p' "$1" | head -n 1)
    echo "${port:-65535}"
}

# Who listens on a TCP port: "process PID (NAME)", or "a process this user cannot see" when its
# socket is in no process folder this user may read; status 1 when nothing listens there. Read
# from /proc, so it needs no tool beyond the base system's.
sim_port_holder() {
    local hex inode fd pid
    hex=$(printf '%04X' "$1")
    for inode in $(awk -v p="$hex" '$4 == "0A" { n = split($2, a, ":"); if (a[n] == p) print $10 }' \
                       /proc/net/tcp /proc/net/tcp6 2>/dev/null); do
        fd=$(find /proc/[0-9]*/fd -maxdepth 1 -lname "socket:\\[$inode\\]" -print -quit 2>/dev/null)
        if [ -n "$fd" ]; then
            pid=${fd#/proc/}
            pid=${pid%%/*}
            echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
            return 0
        fi
    done
    [ -n "${inode:-}" ] || return 1
    echo "a process this user cannot see"
}

sim_port_check() {
    local port holder
    port=$(sim_collector_port "$1")
    holder=$(sim_port_holder "$port") || return 0
    echo "refused: collector port $port (CollectorSessionPort of $1) is taken by $holder;" \
         "stop it, or run this demo on a copy of the parameter file with another port" >&2
    return 1
}

sim_agent_start() {
    local parms=${1:-$SIM_ROOT/sim/zev.xml}
    case $parms in /*) ;; *) parms=$PWD/$parms ;; esac
    # Checked before server1 starts: its data collector would report to the port's holder.
    sim_port_check "$parms" || return 1
    sim_cell_start "$parms"
    # The parameter file names the simulated trees relative to the folder they are laid out in.
    (cd "$SIM_BUILD/sim" && exec "$SIM_AGENT" "$parms" 9>&-) &
    SIM_AGENT_PID=$!
}

sim_agent_alive() {
    [ -n "${SIM_AGENT_PID:-}" ] && kill -0 "$SIM_AGENT_PID" 2>/dev/null
}

# Waits for the agent's end; its exit status is the function's.
sim_agent_wait() {
    local status=0
    [ -n "${SIM_AGENT_PID:-}" ] || return 0
    # A trapped signal ends `wait` early (status above 128) while the agent still runs.
    while :; do
        wait "$SIM_AGENT_PID"
        status=$?
        sim_agent_alive || break
    done
    SIM_AGENT_PID=
    # The agent removes its socket when it stops; one that was killed leaves it behind.
    if [ -S "$ZEV_CONSOLE_SOCKET" ] && ! "$SIM_ZEVCTL" --socket "$ZEV_CONSOLE_SOCKET" TABLES >/dev/null 2>&1; then
        rm -f "$ZEV_CONSOLE_SOCKET"
    fi
    sim_cell_stop
    return $status
}

sim_agent_stop() {
    sim_agent_alive && kill -TERM "$SIM_AGENT_PID" 2>/dev/null
    sim_agent_wait
}

# The agent's own exit status is its output's to tell: a caller of the script learns that a
# signal ended it, as of any program a signal ends.
sim_agent_stop_on_signals() {
    local sig
    for sig in INT TERM HUP; do
        trap "sim_agent_stop || true; exit $((128 + $(kill -l "$sig")))" "$sig"
    done
}

sim_agent_start_measured() {
    # Refused here too, so the refusal is seen rather than written to the agent's output file.
    sim_port_check "$SIM_ROOT/sim/zev.xml" || return 1
    SIM_POLL_TRACE=$VUAXO_LOG_PATH/$1-trace.log
    : > "$SIM_POLL_TRACE"
    ZEV_TRACE="*=0x80,ZEVSASCN=0x01" ZEV_TRACE_FILE=$SIM_POLL_TRACE sim_agent_start > "$VUAXO_LOG_PATH/$1-agent.out" 2>&1
}

sim_ctl() { "$SIM_ZEVCTL" --socket "$ZEV_CONSOLE_SOCKET" "$@" 2>/dev/null; }
# Rows of a table: the count on its OK line.
sim_rows() { sim_ctl QUERY "$1" | sed -n 's/^OK \([0-9]*\) rows$/\1/p'; }
sim_polls() { grep -c "Collection Sample Summary" "$SIM_POLL_TRACE" || true; }
# server1's data collector admitted: the server's row says so.
sim_collector() { sim_ctl QUERY ZEVAPPSRV | awk 'NR == 1 { s = index($0, "server_nam"); p = index($0, "prof_aval") }
    NR > 1 && s && p && substr($0, s, 7) == "server1" { print substr($0, p, 1) }'; }

# Settled: a server subnode is registered and a PMI round after the first is filed (the rows of
# a table carry a later time stamp than the first ones seen), so the in-process JVM's start-up
# work is over; then server1's data collector is admitted and polled once.
sim_agent_settle() {
    local limit=$1 start=$SECONDS table= first= servers
    stamp() { # the sdate_time of the first row of a table
        sim_ctl QUERY "$1" | awk 'NR == 1 { at = index($0, "sdate_time") } NR == 2 && at { print substr($0, at, 16) }'
    }
    filedTable() { # the first table with rows
        local table
        for table in $(sim_ctl TABLES | sed -n 's/^TABLE ZEV\.\([A-Z0-9]*\) .*/\1/p'); do
            [ "$(sim_rows "$table")" -gt 0 ] 2>/dev/null && { echo "$table"; return 0; }
        done
        return 1
    }
    until servers=$(sim_ctl SUBNODES | grep -c '^SUBNODE ' || true); [ "${servers:-0}" -gt 0 ] &&
          { [ -n "$table" ] || { table=$(filedTable) && first=$(stamp "$table"); }; } &&
          [ -n "$first" ] && [ "$(stamp "$table")" != "$first" ]; do
        sim_agent_alive || { echo "the agent ended during start-up" >&2; return 1; }
        if [ $((SECONDS - start)) -gt "$limit" ]; then
            echo "start-up did not settle within $limit s (subnodes: ${servers:-0}, table: ${table:-none})" >&2
            return 1
        fi
        sleep 1
    done
    echo "settled after $((SECONDS - start)) s: $servers subnodes, two PMI rounds filed ($table)"
    until [ "$(sim_collector)" = 1 ] && [ "$(sim_polls)" -gt 0 ]; do
        sim_agent_alive || { echo "the agent ended during start-up" >&2; return 1; }
        if [ $((SECONDS - start)) -gt "$limit" ]; then
            echo "server1's data collector was not admitted and polled within $limit s" >&2
            return 1
        fi
        sleep 1
    done
    echo "server1's data collector connected and polled after $((SECONDS - start)) s"
}
