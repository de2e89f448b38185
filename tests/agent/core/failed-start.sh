#!/bin/sh
# A parameter file that cannot be parsed ends zevagent at once with status 1. The operator reads
# why in two lines: message 30 naming the file with the parser's reason, line and column, then
# message 27; no printout of the defaults, no internal call's name, no system error text. The
# console the start opened is gone again.
set -u
agent=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf '<ZEVAgentConfiguration AgentId="x"><broken>\n' > zev.xml
VUAXO_LOG_PATH="$dir" "$agent" zev.xml > out 2>&1
status=$?
cat out
fail() { echo "FAIL: $*"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
grep -q "Agent initialization failed" out || fail "no failure line"
grep -q "ZEV0030E .*: zev\.xml: .* (line 2, column 0)\." out || fail "message 30 does not name the file, line and column"
grep -q "ZEV0027E .*(zev\.xml)" out || fail "message 27 does not name the file"
[ "$(grep -c "ZEV[0-9]*[EW] " out)" -eq 2 ] || fail "messages beyond 30 and 27"
grep -q "configuration parameters" out && fail "the defaults are printed"
grep -q "wubParseMessage\|errno=" out && fail "an internal name or a system error text is shown"
[ -e "$dir/zevagent.sock" ] && fail "the console socket is left behind"
echo PASS
