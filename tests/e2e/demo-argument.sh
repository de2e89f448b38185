#!/usr/bin/env bash
# The demo's parameter file is named from the caller's folder. One that is not there, or is no
# file, is refused in one line saying which, at once, before anything is installed, built or
# started; one that is there is the file the demo runs on: its collector port is the one
# checked. A listener of this test holds that port, so the run stops at that check, before the
# build, and its refusal names the file it took. Asked for its usage (--help, -h) it prints it
# and ends with status 0. The scripts run from a copy of the tree with stand-ins for the package installer and
# cmake that record being called, so nothing is installed or built here.
# Usage: demo-argument.sh SOURCE_DIR
set -u
. "$(dirname "$0")/demo-kit.sh"
src=$1
dir=$(mktemp -d) || exit 1
cleanup() {
    [ -n "${holder:-}" ] && kill -KILL "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/caller"
demo_scripts "$src" 1 || fail "the demo's scripts could not be copied"

# run FILE: the demo run from the caller's folder with that argument; its output in $dir/out.
run() {
    (cd "$dir/caller" && timeout -s KILL 20 bash "$dir/tree/scripts/run-demo.sh" "$1") > "$dir/out" 2>&1
}

# Asked for its usage, it prints it and ends well, before anything else.
for asked in --help -h; do
    run "$asked" || fail "$asked did not end with status 0: $(cat "$dir/out")"
    head -n 1 "$dir/out" | grep -q "^usage: .*run-demo.sh \[PARAMETER_FILE\]$" ||
        fail "$asked printed no usage: $(cat "$dir/out")"
    [ -e "$dir/called" ] && fail "$asked went on to: $(cat "$dir/called")"
done

run missing-zev.xml && fail "a missing parameter file was not refused: $(cat "$dir/out")"
[ "$(cat "$dir/out")" = "refused: parameter file $dir/caller/missing-zev.xml does not exist" ] ||
    fail "the refusal of a missing file is not its one line: $(cat "$dir/out")"
[ -e "$dir/called" ] && fail "a missing parameter file was refused only after: $(cat "$dir/called")"
# A path that is there but is no file says what it is.
mkdir "$dir/caller/a-folder"
run a-folder && fail "a folder was not refused: $(cat "$dir/out")"
[ "$(cat "$dir/out")" = "refused: parameter file $dir/caller/a-folder is a folder, not a file" ] ||
    fail "the refusal of a folder does not say it is one: $(cat "$dir/out")"
run /dev/null && fail "a device was not refused: $(cat "$dir/out")"
[ "$(cat "$dir/out")" = "refused: parameter file /dev/null is not a regular file" ] ||
    fail "the refusal of a device does not say it is no regular file: $(cat "$dir/out")"
[ -e "$dir/called" ] && fail "a path that is no file was refused only after: $(cat "$dir/called")"

port=$((61000 + ($$ * 7) % 2000))
sed "s/CollectorSessionPort=\"[0-9]*\"/CollectorSessionPort=\"$port\"/" "$src/sim/zev.xml" > "$dir/caller/my-zev.xml"
grep -q "CollectorSessionPort=\"$port\"" "$dir/caller/my-zev.xml" || fail "the demo's file names no collector port"
hold_port "$port" "$dir/holder.ready" || fail "no process of this test listens on port $port: taken?"
run my-zev.xml && fail "a run on a taken port was not refused: $(cat "$dir/out")"
case $(cat "$dir/out") in
    "refused: collector port $port (CollectorSessionPort of $dir/caller/my-zev.xml) is taken by process $holder "*) ;;
    *) fail "the run did not take the caller's my-zev.xml: $(cat "$dir/out")" ;;
esac
grep -q "^cmake" "$dir/called" 2>/dev/null && fail "the run built before its port check: $(cat "$dir/called")"
echo PASS
