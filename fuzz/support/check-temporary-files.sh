#!/bin/sh
# Runs a fuzzer briefly and fails unless it made its files in TMPDIR, and nowhere in /tmp, and
# left none behind; then runs it with a TMPDIR that does not exist and fails unless its files went
# to /tmp and it left none there either.
#
# /tmp is shared with every other process of the machine (other tests of this project among
# them, under the same names), so what appears in it while the fuzzer runs tells nothing of the
# fuzzer. The check gives the fuzzer a /tmp of its own instead: the fuzzer runs in a mount
# namespace of its own in which a fresh, empty folder of the check's is mounted over /tmp, so
# that whatever the fuzzer makes in /tmp, even for a moment, shows in that folder and nothing
# else can. Where no such namespace can be had (no privilege to make one and no user namespaces),
# or where the fuzzer, this check or the source tree lies under /tmp (the folder over /tmp would
# hide them), /tmp is not watched: the check then checks TMPDIR alone and reports itself skipped
# (status 77), saying why. Files the fuzzer makes anywhere else are not looked for.
#
# Usage: check-temporary-files.sh FOLDER FUZZER
# FOLDER is made afresh (in the build tree, so the check itself writes nothing elsewhere); it
# holds the fuzzer's TMPDIR, the folder mounted over /tmp and the fuzzer's output. The fuzzer is
# given no corpus folder, so it writes no input anywhere either.
set -u
work=$1
fuzzer=$2
root=$(cd "$(dirname "$0")/../.." && pwd) || exit 1
tmpdir=$work/tmpdir
own=$work/tmp
log=$work/fuzzer.log
rm -rf "$work" && mkdir -p "$tmpdir" "$own" || { echo "cannot make $work"; exit 1; }

# An old time, so that any entry made and removed in a folder shows as a newer one.
old='2001-01-01 00:00:00'
date_back() { touch -d "$old" "$1" || exit 1; }
unchanged() { [ "$(stat -c %Y "$1")" = "$(date -d "$old" +%s)" ]; }

under_tmp() {
  case "$(realpath -m "$1")/" in
    "$(realpath -m /tmp)"/*) return 0 ;;
  esac
  return 1
}

# How the fuzzer gets a /tmp of its own: a mount namespace where the check may make one (as
# root), else one in a user namespace of its own, where the fuzzer runs as root of that namespace
# on the check's own files.
isolation=
why=
for path in "$work" "$fuzzer" "$root"; do
  if under_tmp "$path"; then why="$path lies under /tmp"; break; fi
done
if [ -z "$why" ]; then
  for how in "--mount" "--user --map-root-user --mount"; do
    # $how unquoted: it is several options.
    if unshare $how sh -c 'mount -n --bind "$0" /tmp' "$own" >/dev/null 2>&1; then
      isolation=$how
      break
    fi
  done
  [ -n "$isolation" ] || why="no mount namespace could be made"
fi

run_fuzzer() { # TMPDIR, the fuzzer's arguments
  dir=$1
  shift
  if [ -n "$isolation" ]; then
    TMPDIR=$dir unshare $isolation sh -c 'mount -n --bind "$0" /tmp && exec "$@"' "$own" "$fuzzer" "$@" >"$log" 2>&1
  else
    TMPDIR=$dir "$fuzzer" "$@" >"$log" 2>&1
  fi
  status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log"
    echo "with TMPDIR=$dir the fuzzer ended with status $status"
    exit 1
  fi
}

# The folder over /tmp: nothing left in it, and unless the fuzzer should have made its files
# there, nothing made in it at all.
check_own_tmp() { # whether files were to go to /tmp
  [ -n "$isolation" ] || return 0
  left=$(ls -A "$own")
  if [ -n "$left" ]; then
    echo "the fuzzer left in /tmp: $left"
    exit 1
  fi
  if [ "$1" = no ] && ! unchanged "$own"; then
    echo "the fuzzer made files in /tmp (and removed them) although TMPDIR could take them"
    exit 1
  fi
  if [ "$1" = yes ] && unchanged "$own"; then
    echo "with a TMPDIR that does not exist the fuzzer made no file in /tmp: it wrote elsewhere"
    exit 1
  fi
}

date_back "$tmpdir"
date_back "$own"
run_fuzzer "$tmpdir" -runs=64
left=$(ls -A "$tmpdir")
if [ -n "$left" ]; then
  echo "the fuzzer left in its temporary folder: $left"
  exit 1
fi
if unchanged "$tmpdir"; then
  echo "the fuzzer made no file in TMPDIR ($tmpdir): it wrote elsewhere"
  exit 1
fi
check_own_tmp no

# A TMPDIR in which no file can be made is passed over, as by the test processes: the fuzzer
# still runs, its files going to /tmp.
date_back "$own"
run_fuzzer "$work/missing" -runs=8
check_own_tmp yes

rm -rf "$work"
if [ -z "$isolation" ]; then
  echo "made its files in TMPDIR and left none; /tmp not watched: $why"
  exit 77
fi
echo "made its files in TMPDIR and none in /tmp, left none in either; with a TMPDIR that does not exist made them in /tmp and left none"
