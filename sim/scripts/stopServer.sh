#!/bin/sh
# Stops an application server of the simulated cell: records the call, ends the server's process
# when it has one, marks the server Stopped (status 5) in the state file, and writes the stop
# records to the server's log. Usage: stopServer.sh <server> [options]
ZEVSIM_SOURCED=1
. "$(dirname -- "$0")/setupCmdLine.sh"
zevsim_server_script stopServer.sh "$@"
# The end of the process and the record of the stop hold the state file's lock together, so a
# start waits for both: it never sees the server gone and is then recorded over as stopped.
zevsim_lock || exit 1
zevsim_stop_process "$1"
zevsim_write_state "$1" 5 0 || { zevsim_unlock; exit 1; }
zevsim_unlock
zevsim_log_stop "$1"
echo "Server $1 stop completed."
