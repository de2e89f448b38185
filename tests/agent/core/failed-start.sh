#!/bin/sh
# A parameter file that cannot be parsed ends zevagent at once with status 1.
set -u
agent=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf '<ZEVAgentConfiguration AgentId="x"><broken>\n' > zev.xml
VUAXO_LOG_PATH="$dir" "$agent" zev.xml > out 2>&1
status=$?
cat out
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
grep -q "Agent initialization failed" out || { echo "no failure line"; exit 1; }
grep -q "ZEV0027E" out || { echo "no message 27"; exit 1; }
