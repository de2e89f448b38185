#!/bin/sh
# Stops an application server of the simulated cell: records the call, ends the server's process
# when it has one, marks the server Stopped (status 5) in the state file, and writes the stop
# records to the server's log. Usage: stopServer.sh <server> [options]
ZEVSIM_SOURCED=1
. "$(dirname -- "$0")/setupCmdLine.sh"
zevsim_server_script stopServer.sh "$@"
zevsim_stop_process "$1"
zevsim_set_state "$1" 5 0 || exit 1
zevsim_log_stop "$1"
echo "Server $1 stop completed."
