#!/bin/sh
# Runs a fuzzer briefly with a temporary folder of this check's own as TMPDIR and fails unless
# the fuzzer made its files there (the folder changed) and left nothing behind.
# Usage: check-temporary-files.sh FOLDER FUZZER
# FOLDER is made afresh (in the build tree, so the check itself writes nothing elsewhere). The
# fuzzer is given no corpus folder, so it writes no input anywhere either.
set -u
folder=$1
fuzzer=$2
rm -rf "$folder" && mkdir -p "$folder" || { echo "cannot make $folder"; exit 1; }
# An old time, so that any entry made and removed in the folder shows as a newer one.
touch -d '2001-01-01 00:00:00' "$folder" || exit 1
before=$(stat -c %Y "$folder")
TMPDIR=$folder "$fuzzer" -runs=64 >"$folder.log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  cat "$folder.log"
  echo "the fuzzer ended with status $status"
  exit 1
fi
left=$(ls -A "$folder")
if [ -n "$left" ]; then
  echo "the fuzzer left in its temporary folder: $left"
  exit 1
fi
if [ "$(stat -c %Y "$folder")" = "$before" ]; then
  echo "the fuzzer made no file in TMPDIR ($folder): it wrote elsewhere"
  exit 1
fi
# A TMPDIR in which no file can be made is passed over, as by the test processes: the fuzzer
# still runs (its files then go to /tmp, and go again).
TMPDIR=$folder/missing "$fuzzer" -runs=8 >"$folder.log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  cat "$folder.log"
  echo "with a TMPDIR that does not exist the fuzzer ended with status $status"
  exit 1
fi
rm -rf "$folder" "$folder.log"
echo "made its files in TMPDIR and left none"
