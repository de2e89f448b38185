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

# Sets one server's line of the state file: name, status, process id, start time (ms).
zevsim_set_state() {
    zevsim_lock || return 1
    zevsim_tmp=$ZEVSIM_STATE.$$
    {
        if [ -f "$ZEVSIM_STATE" ]; then
            awk -v n="$1" '$1 != n' "$ZEVSIM_STATE"
        fi
        printf '%s %s %s %s000\n' "$1" "$2" "$3" "$(date +%s)"
    } > "$zevsim_tmp" && mv -f -- "$zevsim_tmp" "$ZEVSIM_STATE"
    zevsim_rc=$?
    zevsim_unlock
    return $zevsim_rc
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

if [ -z "${ZEVSIM_SOURCED:-}" ]; then
    zevsim_record setupCmdLine.sh "$@"
fi
