#!/bin/sh
# A parameter file that is there but cannot be read ends zevagent's start at once, with status 1
# (the time limit only stops an agent that went on to run): message 30 names the file and the
# system's reason, message 27 (a file that could not be parsed) does not follow it, and the agent
# does not go on to listen and monitor nothing on its defaults. The reader is a user who may not read the file: this test's own user
# when that is not root; as root (who reads any file) the agent runs as nobody when nobody can
# run it from where it was built and reach this test's folder, and otherwise meets a loop of
# links, which no user can read.
set -u
agent=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir "$dir/logs"
printf '<ZEVAgentConfiguration AgentId="x" CollectorSessionPort="63999"/>\n' > "$dir/zev.xml"
chmod 0600 "$dir/zev.xml"
as=""
parms="$dir/zev.xml"
reason="Permission denied"
if [ "$(id -u)" -ne 0 ]; then
    chmod 0 "$dir/zev.xml"
elif chmod 0711 "$dir" && chmod 0777 "$dir/logs" &&
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        sh -c 'test -x "$1" && test -w "$2" && test -x "$2"' sh "$agent" "$dir/logs" 2>/dev/null; then
    # nobody searches the folder, writes the console's folder, and may not read the file; a
    # folder below a TMPDIR of this user alone is out of nobody's reach.
    as="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
    ln -s loop.xml "$dir/loop.xml"
    parms="$dir/loop.xml"
    reason="Too many levels of symbolic links"
fi
cd "$dir/logs"
VUAXO_LOG_PATH="$dir/logs" ZEV_CONSOLE_SOCKET="$dir/logs/zevagent.sock" timeout -s KILL 30 $as "$agent" "$parms" > "$dir/out" 2>&1
status=$?
cat "$dir/out"
[ "$status" -eq 1 ] || fail "exit status $status, expected 1 (137: still running after 30 s)"
grep -q "ZEV0030E.*$parms.*$reason" "$dir/out" || fail "message 30 does not name the file and the reason"
grep -q "ZEV0027E" "$dir/out" && fail "a file that was never read is called unparsable"
grep -q "Agent initialization failed" "$dir/out" || fail "no failure line"
grep -q "ZEV0001I\|ZEV0140I" "$dir/out" && fail "the agent started on its defaults"
[ -e "$dir/logs/zevagent.sock" ] && fail "the console socket is left behind"
echo PASS
