#!/bin/sh
# Environment of the simulated WebSphere scripts. The start, stop and scripting-client scripts
# source it; run on its own it only records its arguments. Everything is relative to the bin
# folder it lives in, so a tree works wherever it was copied.
#
#   WAS_ROOT      the tree this bin folder belongs to (installation or instance directory)
#   ZEVSIM_STATE  the server state file the simulated PMI client reads (logs/zevsim.state)

ZEVSIM_BIN=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd) || exit 1
WAS_ROOT=$(dirname -- "$ZEVSIM_BIN")
ZEVSIM_LOGS=$WAS_ROOT/logs
ZEVSIM_STATE=${ZEVSIM_STATE:-$ZEVSIM_LOGS/zevsim.state}
ZEVSIM_SCRIPT_LOG=$ZEVSIM_LOGS/zevsim-scripts.log
export WAS_ROOT ZEVSIM_STATE

# Single-quoted form of one argument, so that the record shows blanks and quotes exactly.
zevsim_quote() {
    printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

# Appends "<time> <script> <arguments...>" to logs/zevsim-scripts.log.
zevsim_record() {
    mkdir -p -- "$ZEVSIM_LOGS" || return 1
    zevsim_line="$(date '+%Y-%m-%dT%H:%M:%S') $1"
    shift
    for zevsim_arg in "$@"; do
        zevsim_line="$zevsim_line $(zevsim_quote "$zevsim_arg")"
    done
    printf '%s\n' "$zevsim_line" >> "$ZEVSIM_SCRIPT_LOG"
}

# Server names become file names and state-file fields: plain names only.
zevsim_valid_name() {
    case $1 in
        '' | -* | *[!A-Za-z0-9._-]*) return 1 ;;
    esac
    return 0
}

# What the server scripts do first: record the call, then refuse it (status 2) unless the first
# argument is a plain server name. Usage: zevsim_server_script <script name> "$@"
zevsim_server_script() {
    zevsim_script="$1"
    shift
    zevsim_record "$zevsim_script" "$@"
    if [ "$#" -lt 1 ] || ! zevsim_valid_name "$1"; then
        echo "$zevsim_script: usage: $zevsim_script <server> [options]" >&2
        exit 2
    fi
}

# The state file's lock: an exclusive lock on logs/zevsim.state.lock, held on descriptor 9, with
# the holder's process id written into the file. The system drops the lock when its holder
# ends, however it ends, so a script killed while holding it leaves nothing that blocks the
# next one. Waits up to 30 seconds.
zevsim_lock() {
    mkdir -p -- "$ZEVSIM_LOGS" || return 1
    exec 9>>"$ZEVSIM_STATE.lock" || return 1
    if ! flock -w 30 9; then
        echo "zevsim: state file stays locked by process $(cat -- "$ZEVSIM_STATE.lock" 2>/dev/null): $ZEVSIM_STATE.lock" >&2
        exec 9>&-
        return 1
    fi
    printf '%s\n' "$$" > "$ZEVSIM_STATE.lock"
}

zevsim_unlock() {
    : > "$ZEVSIM_STATE.lock"
    exec 9>&-
}

# Sets one server's line of the state file: name, status, process id, start time (ms), and
# "own" when the process is the server's own (its stand-in) rather than the caller's: the cell
# reports a server whose own process has ended as stopped, as a real cell does.
zevsim_set_state() {
    zevsim_lock || return 1
    zevsim_write_state "$@"
    zevsim_rc=$?
    zevsim_unlock
    return $zevsim_rc
}

# zevsim_set_state for a caller that holds the state file's lock.
zevsim_write_state() {
    zevsim_tmp=$ZEVSIM_STATE.$$
    {
        if [ -f "$ZEVSIM_STATE" ]; then
            awk -v n="$1" '$1 != n' "$ZEVSIM_STATE"
        fi
        printf '%s %s %s %s000%s\n' "$1" "$2" "$3" "$(date +%s)" "${4:+ $4}"
    } > "$zevsim_tmp" && mv -f -- "$zevsim_tmp" "$ZEVSIM_STATE"
}

# The standard-output log of a server: <name>_stdout.log in trees of versions 3.5 and 4.0,
# <name>/SystemOut.log in the others.
zevsim_log_file() {
    if [ -f "$WAS_ROOT/bin/admin.config" ]; then
        printf '%s/%s_stdout.log' "$ZEVSIM_LOGS" "$1"
    else
        printf '%s/%s/SystemOut.log' "$ZEVSIM_LOGS" "$1"
    fi
}

# Time stamp of a log record: [M/D/YY H:MM:SS:mmm ZONE].
zevsim_stamp() {
    # shellcheck disable=SC2046
    set -- $(date '+%m %d %y %H %M %S %Z')
    printf '[%s/%s/%s %s:%s:%s:000 %s]' "$(expr "$1" + 0)" "$(expr "$2" + 0)" "$3" \
        "$(expr "$4" + 0)" "$5" "$6" "$7"
}

# Appends one fixed-form record: thread id, component, severity letter, text.
zevsim_log() {
    zevsim_file=$(zevsim_log_file "$1")
    mkdir -p -- "$(dirname -- "$zevsim_file")" || return 1
    printf '%s %s %-13s %s %s\n' "$(zevsim_stamp)" "$2" "$3" "$4" "$5" >> "$zevsim_file"
}

zevsim_log_start() {
    zevsim_file=$(zevsim_log_file "$1")
    mkdir -p -- "$(dirname -- "$zevsim_file")" || return 1
    {
        echo '************ Start Display Current Environment ************'
        echo "Simulated WebSphere server $1 running with process id $2"
        echo "Host Operating System is $(uname -s)"
        echo '************* End Display Current Environment *************'
    } >> "$zevsim_file"
    zevsim_log "$1" 0000000a WsServerImpl A "SIMS0001I: Server $1 starting."
    zevsim_log "$1" 0000000a WebContainer A "SIMW0001I: Web module ShopWeb has been started."
    zevsim_log "$1" 0000000a WsServerImpl A "SIMS0002I: Server $1 open for work."
}

zevsim_log_stop() {
    zevsim_log "$1" 0000001c WsServerImpl A "SIMS0003I: Server $1 stop requested."
    zevsim_log "$1" 0000001c WsServerImpl A "SIMS0004I: Server $1 stopped."
}

# The server's process. A tree laid out with a JVM has config/zevsim/server.command: the java
# program and the JVM options every server of the tree starts with, one word per line. A server
# whose own options (config/zevsim/<server>.options, one per line, as the data collector's set-up
# writes them) name the agent's parameter file runs the data-collector stand-in as its process;
# any other server has no process of its own and keeps the caller's process id, as before.
ZEVSIM_PROCESS_MAIN=com.telvor.zev.collector.Main

# Starts the server's process in the background, its output in zevcollector.out beside its log;
# prints its process id. Fails (status 1) when the server has no process of its own.
zevsim_start_process() {
    zevsim_server=$1
    zevsim_command=$WAS_ROOT/config/zevsim/server.command
    zevsim_options=$WAS_ROOT/config/zevsim/$zevsim_server.options
    [ -f "$zevsim_command" ] && [ -f "$zevsim_options" ] || return 1
    grep -q '^-Dcom\.telvor\.zev\.instrument\.agent_parms=.' "$zevsim_options" || return 1
    zevsim_file=$(zevsim_log_file "$zevsim_server")
    mkdir -p -- "$(dirname -- "$zevsim_file")" || return 1
    set --
    while IFS= read -r zevsim_word || [ -n "$zevsim_word" ]; do
        [ -n "$zevsim_word" ] && set -- "$@" "$zevsim_word"
    done < "$zevsim_command"
    while IFS= read -r zevsim_word || [ -n "$zevsim_word" ]; do
        [ -n "$zevsim_word" ] && set -- "$@" "$zevsim_word"
    done < "$zevsim_options"
    set -- "$@" "-Dzev.collector.server=$zevsim_server" "-Dzev.collector.log=$zevsim_file" "$ZEVSIM_PROCESS_MAIN"
    # Nothing of the caller's stays open in it: its output pipes (a caller that waits for their
    # end would wait for the server's) and the state file's lock.
    "$@" < /dev/null >> "$(dirname -- "$zevsim_file")/zevcollector.out" 2>&1 9>&- &
    echo "$!"
}

# The process id the state file holds for a server, empty when none.
zevsim_state_pid() {
    [ -f "$ZEVSIM_STATE" ] && awk -v n="$1" '$1 == n { p = $3 } END { if (p != "") print p }' "$ZEVSIM_STATE"
}

# Prints the process id of the server's process when it runs; fails when none does. Only a
# process that is this server's stand-in counts, never a caller whose process id the state file
# holds.
zevsim_running_process() {
    zevsim_pid=$(zevsim_state_pid "$1")
    case $zevsim_pid in '' | 0 | *[!0-9]*) return 1 ;; esac
    zevsim_cmdline=$(tr '\0' '\n' < "/proc/$zevsim_pid/cmdline" 2>/dev/null) || return 1
    printf '%s\n' "$zevsim_cmdline" | grep -qxF -- "$ZEVSIM_PROCESS_MAIN" || return 1
    printf '%s\n' "$zevsim_cmdline" | grep -qxF -- "-Dzev.collector.server=$1" || return 1
    echo "$zevsim_pid"
}

# Ends the server's process when it runs (SIGTERM, after 10 seconds SIGKILL) and waits for its
# end. The caller holds the state file's lock.
zevsim_stop_process() {
    zevsim_pid=$(zevsim_running_process "$1") || return 0
    kill -TERM "$zevsim_pid" 2>/dev/null || return 0
    zevsim_tries=0
    while kill -0 "$zevsim_pid" 2>/dev/null; do
        zevsim_tries=$((zevsim_tries + 1))
        if [ "$zevsim_tries" -ge 100 ]; then
            kill -KILL "$zevsim_pid" 2>/dev/null
            break
        fi
        sleep 0.1
    done
    return 0
}

if [ -z "${ZEVSIM_SOURCED:-}" ]; then
    zevsim_record setupCmdLine.sh "$@"
fi
