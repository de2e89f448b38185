#!/bin/sh
# A parameter file that cannot be parsed ends zevagent at once with status 1. The operator reads
# why in two lines: message 30 naming the file with the parser's reason, line and column, then
# message 27; no printout of the defaults, no internal call's name, no system error text. The
# console the start opened is gone again. Without its message catalogue the start ends the same
# way, and the operator still reads the numbers of those messages with their parameters, and
# which catalogue file was looked for where.
set -u
agent=$1
dir=$(mktemp -d) || exit 1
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

rm -f out
ZEV_MSG_PATH="$dir/no-such-folder" VUAXO_LOG_PATH="$dir" "$agent" zev.xml > out 2>&1
status=$?
cat out
[ "$status" -eq 1 ] || fail "without a catalogue: exit status $status, expected 1"
grep -q 'ZEV0030E (no text: .*zev\.xml.*(line 2, column 0)' out ||
    fail "without a catalogue: message 30 does not show its number and the file, line and column"
grep -q 'ZEV0027E (no text: .*zev\.xml' out || fail "without a catalogue: message 27 does not show its number and the file"
grep -q "message catalogue $dir/no-such-folder/ZEVMSGS cannot be read .*ZEV_MSG_PATH" out ||
    fail "without a catalogue: the catalogue's file and ZEV_MSG_PATH are not named"
echo PASS
