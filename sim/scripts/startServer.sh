#!/bin/sh
# Starts an application server of the simulated cell: records the call, starts the server's
# process when it has one (the data-collector stand-in, see setupCmdLine.sh), marks the server
# Running (status 3) in the state file with that process's id (else the caller's), and writes the
# start records to the server's log. Usage: startServer.sh <server> [options]
ZEVSIM_SOURCED=1
. "$(dirname -- "$0")/setupCmdLine.sh"
zevsim_server_script startServer.sh "$@"
pid=$(zevsim_start_process "$1") || pid=${PPID:-0}
zevsim_set_state "$1" 3 "$pid" || exit 1
zevsim_log_start "$1" "$pid"
echo "Server $1 open for work; process id is $pid"
