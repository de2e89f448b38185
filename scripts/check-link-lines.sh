#!/bin/sh
# Checks that no program of a build tree names an archive twice or links through a link
# group: the libraries depend one way (check-layers.sh), so one pass of the linker over
# them, listed down the library order, finds every symbol.
# Usage: check-link-lines.sh <build-dir>    (a tree made by the Ninja generator)
# Exits 1 and lists every repeated archive or link group; 2 when there is no build.ninja.
set -u
ninja=${1:?usage: check-link-lines.sh <build-dir>}/build.ninja
[ -f "$ninja" ] || { echo "check-link-lines: no $ninja" >&2; exit 2; }
awk '
    /^build / { target = $2; sub(/:$/, "", target); linking = $0 ~ /_EXECUTABLE_LINKER/; next }
    linking && /^[ \t]+LINK_LIBRARIES = / {
        ++programs
        split("", seen)
        for (i = 3; i <= NF; ++i) {
            if ($i ~ /--start-group|--end-group|LINK_GROUP/) { print target ": links through a link group (" $i ")"; ++bad }
            if ($i ~ /\.a$/ && seen[$i]++ == 1) { print target ": names " $i " twice"; ++bad }
        }
    }
    END {
        printf "check-link-lines: %d programs, %d repeated archives or link groups\n", programs, bad
        exit bad > 0 ? 1 : 0
    }' "$ninja"
