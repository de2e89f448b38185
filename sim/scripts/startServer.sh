#!/bin/sh
# Starts an application server of the simulated cell: records the call, marks the server Running
# (status 3) in the state file with the caller's process id, and writes the start records to the
# server's log. Usage: startServer.sh <server> [options]
ZEVSIM_SOURCED=1
. "$(dirname -- "$0")/setupCmdLine.sh"
zevsim_server_script startServer.sh "$@"
zevsim_set_state "$1" 3 "${PPID:-0}" || exit 1
zevsim_log_start "$1" "${PPID:-0}"
echo "Server $1 open for work; process id is ${PPID:-0}"
