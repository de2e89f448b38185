#!/bin/sh
# zevagent settles its own arguments before anything starts: -h, --help and --version answer on
# standard output and exit 0; any other word beginning with "-", and a word after the parameter
# file, is refused with the usage on standard error and status 2. None of them opens a console socket, writes a file or traces a
# line of an agent (the trace is switched fully on). The time limit only stops a live agent,
# which would run until it is stopped.
set -u
agent=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir logs
export VUAXO_LOG_PATH="$dir/logs" ZEV_CONSOLE_SOCKET="$dir/logs/zevagent.sock" ZEV_TRACE='*=0xFF'
fail() { echo "FAIL: $*"; exit 1; }
# expected status, then the arguments
run() {
    expected=$1
    shift
    timeout -s KILL 20 "$agent" "$@" > out 2> err
    status=$?
    [ "$status" -eq "$expected" ] || { cat out err; fail "zevagent $*: status $status, expected $expected"; }
    [ -z "$(ls -A logs)" ] || fail "zevagent $*: left $(ls -A logs) behind"
    [ "$(ls -A)" = "$(printf 'err\nlogs\nout')" ] || fail "zevagent $*: wrote $(ls -A)"
}

run 0 --help
[ -s err ] && fail "--help wrote to standard error: $(cat err)"
grep -q "^usage: zevagent \[PARAMETER-FILE\]$" out || fail "--help printed no usage: $(cat out)"
for word in ZEV_PARM_FILE ZEV_CONSOLE_SOCKET VUAXO_LOG_PATH TELVORHOME BinPath ZEV_MSG_PATH ZEV_TRACE \
    ZEV_TRACE_FILE ZEV_INTERNAL_TRACE ZEV_AGENT_COMPONENT_TRACE ZEV_HEAP_DEBUG ZEV_MAX_TM_THREADS \
    ZEV_SHUTDOWN_LIMIT zevagent.sock zevctl SIGTERM SIGINT SIGQUIT SIGHUP "Exit status"; do
    grep -q "$word" out || fail "--help does not mention $word"
done
# Each way a start fails is among the causes of status 1, the lines joined as a reader joins them.
tr '\n' ' ' < out | grep -q "1 when the start fails (a parameter file that cannot be read or does not parse, a console another agent serves, a task the system gave no thread)" ||
    fail "--help does not list every cause of status 1: $(cat out)"

help=$(cat out)
run 0 -h
[ -s err ] && fail "-h wrote to standard error: $(cat err)"
[ "$(cat out)" = "$help" ] || fail "-h does not print what --help prints: $(cat out)"

run 0 --version
[ -s err ] && fail "--version wrote to standard error: $(cat err)"
[ "$(cat out)" = "zevagent 01.30.00 (product ZV, build level 1304232)" ] || fail "--version printed: $(cat out)"

for word in -x --verbose - --help=all; do
    run 2 "$word" zev.xml
    [ -s out ] && fail "$word: wrote to standard output: $(cat out)"
    [ "$(head -n 1 err)" = "zevagent: unknown option $word" ] || fail "$word: $(head -n 1 err)"
    [ "$(sed -n 2p err)" = "usage: zevagent [PARAMETER-FILE]" ] || fail "$word: no usage: $(cat err)"
done
# One parameter file is read: a second one is refused, not silently left unread.
run 2 a.xml b.xml
[ -s out ] && fail "a.xml b.xml: wrote to standard output: $(cat out)"
[ "$(head -n 1 err)" = "zevagent: unexpected argument b.xml: one parameter file is read" ] ||
    fail "a.xml b.xml: $(head -n 1 err)"
[ "$(sed -n 2p err)" = "usage: zevagent [PARAMETER-FILE]" ] || fail "a.xml b.xml: no usage: $(cat err)"
echo PASS
