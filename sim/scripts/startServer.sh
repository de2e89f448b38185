#!/bin/sh
# Starts an application server of the simulated cell: records the call, starts the server's
# process when it has one (the data-collector stand-in, see setupCmdLine.sh), marks the server
# Running (status 3) in the state file with that process's id (else the caller's), and writes the
# start records to the server's log. A server whose process runs is not started again: status 1
# and a message. Usage: startServer.sh <server> [options]
ZEVSIM_SOURCED=1
. "$(dirname -- "$0")/setupCmdLine.sh"
zevsim_server_script startServer.sh "$@"
# The look for a running process and the record of the new one hold the state file's lock
# together, so that of two starts at once the second sees the first one's process.
zevsim_lock || exit 1
if running=$(zevsim_running_process "$1"); then
    zevsim_unlock
    echo "SIMS0005E: Server $1 is already running with process id $running; it is not started again." >&2
    exit 1
fi
own=own
pid=$(zevsim_start_process "$1") || { pid=${PPID:-0}; own=; }
zevsim_write_state "$1" 3 "$pid" "$own" || { zevsim_unlock; exit 1; }
zevsim_unlock
zevsim_log_start "$1" "$pid"
echo "Server $1 open for work; process id is $pid"
