#!/bin/sh
# Checks that the agent's libraries depend one way, from the top down.
# Usage: check-layers.sh [source-root]        (default: the checkout this script is in)
#
# The order below is the one place it is written down (README, "Layout", shows it too).
# A folder may include headers of its own rank and of lower ranks only, and its CMake
# DEPS may name only libraries of lower ranks (or the platform's, below every agent
# folder). Every folder under agent/ must have a rank. Link-order devices (repeated
# archives, link groups) are refused anywhere in the build files. Exits 1 and lists every
# violation; 2 when the root is not a source tree.
set -u
root=${1:-$(dirname "$0")/..}
[ -d "$root/agent" ] || { echo "check-layers: no agent/ folder under $root" >&2; exit 2; }

# rank folder (bottom first); folders of one rank may include one another.
order='1 runtime
2 records
3 config
4 anchors
5 samples/pmi
5 samples/profiler
5 samples/workload
6 protocol
7 pmi
8 events
9 websphere
10 appserver
11 core
12 tables
13 zevagent'

tmp=$(mktemp -d) || exit 2
trap 'rm -rf -- "$tmp"' EXIT HUP INT TERM
printf '%s\n' "$order" > "$tmp/order"

# Every source folder of the agent: a folder holding sources or a CMakeLists.txt.
( cd "$root" && find agent -type f \( -name '*.h' -o -name '*.cpp' -o -name CMakeLists.txt \) ) |
    sed 's|^agent/||; s|/[^/]*$||' | sort -u > "$tmp/folders"

# library name -> folder, from zev_library(<name> in each folder's CMakeLists.txt
: > "$tmp/libs"
while read -r folder; do
    file="$root/agent/$folder/CMakeLists.txt"
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*zev_library([[:space:]]*\([A-Za-z0-9_]*\).*/\1/p' "$file" |
        while read -r lib; do printf '%s %s\n' "$lib" "$folder"; done >> "$tmp/libs"
done < "$tmp/folders"
# The platform's libraries lie below every agent folder.
find "$root/platform" -name CMakeLists.txt 2>/dev/null | while read -r file; do
    sed -n 's/^[[:space:]]*zev_library([[:space:]]*\([A-Za-z0-9_]*\).*/\1 (platform)/p' "$file"
done >> "$tmp/libs"

# Includes: "file line from to" for every #include "agent/..." of an agent source.
( cd "$root" && find agent -type f \( -name '*.h' -o -name '*.cpp' \) | sort ) | while read -r file; do
    awk -v file="$file" '
        /^[ \t]*#[ \t]*include[ \t]*"agent\// {
            target = $0
            sub(/^[^"]*"agent\//, "", target)
            sub(/"[^"]*$/, "", target)
            n = split(target, parts, "/")
            to = parts[1]
            if (to == "samples" && n > 2) to = to "/" parts[2]
            from = file
            sub(/^agent\//, "", from)
            sub(/\/[^\/]*$/, "", from)
            print file, FNR, from, to
        }' "$root/$file"
done > "$tmp/includes"

# DEPS: "file from lib" for every library a zev_library(... DEPS ...) of an agent folder names.
while read -r folder; do
    file="$root/agent/$folder/CMakeLists.txt"
    [ -f "$file" ] || continue
    awk -v folder="$folder" -v file="agent/$folder/CMakeLists.txt" '
        /zev_library\(/ { inlib = 1; deps = 0 }
        inlib {
            line = $0
            sub(/#.*/, "", line)
            n = split(line, words, /[ \t()]+/)
            for (i = 1; i <= n; ++i) {
                if (words[i] == "DEPS") { deps = 1; continue }
                if (words[i] == "SOURCES") { deps = 0; continue }
                if (deps && words[i] ~ /^zev_/) print file, folder, words[i]
            }
            if (line ~ /\)[ \t]*$/) inlib = 0
        }' "$file"
done < "$tmp/folders" > "$tmp/deps"

awk -v orderfile="$tmp/order" -v libfile="$tmp/libs" -v folderfile="$tmp/folders" \
    -v incfile="$tmp/includes" -v depfile="$tmp/deps" '
    BEGIN {
        while ((getline line < orderfile) > 0) { split(line, w, " "); rank[w[2]] = w[1] + 0 }
        while ((getline line < libfile) > 0) {
            split(line, w, " ")
            libfolder[w[1]] = w[2]
        }
        bad = 0
        while ((getline folder < folderfile) > 0) {
            ++folders
            if (!(folder in rank)) { print "agent/" folder ": folder has no place in the library order"; ++bad }
        }
        while ((getline line < incfile) > 0) {
            split(line, w, " ")
            ++includes
            if (!(w[4] in rank)) { print w[1] ":" w[2] ": includes agent/" w[4] ", which has no place in the order"; ++bad; continue }
            if ((w[3] in rank) && rank[w[4]] > rank[w[3]]) {
                print w[1] ":" w[2] ": " w[3] " includes " w[4] ", which lies above it"
                ++bad
            }
        }
        while ((getline line < depfile) > 0) {
            split(line, w, " ")
            ++deps
            if (!(w[3] in libfolder)) { print w[1] ": DEPS names " w[3] ", a library of no agent or platform folder"; ++bad; continue }
            to = libfolder[w[3]]
            if (to == "(platform)" || !(w[2] in rank)) continue
            if (rank[to] >= rank[w[2]] && to != w[2]) {
                print w[1] ": " w[2] " depends on " w[3] " (" to "), which is not below it"
                ++bad
            }
        }
        printf "check-layers: %d folders, %d includes, %d dependencies checked, %d violations\n", folders, includes, deps, bad
        exit bad > 0 ? 1 : 0
    }'
status=$?

# Link-order devices: archives named more than once, or link groups.
devices=$(cd "$root" && find . -path ./build -prune -o -path ./scripts -prune -o \
    \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print |
    xargs grep -nE 'LINK_INTERFACE_MULTIPLICITY|IMPORTED_LINK_INTERFACE_MULTIPLICITY|--start-group|LINK_GROUP' 2>/dev/null)
if [ -n "$devices" ]; then
    printf '%s\n' "$devices" | sed 's/$/  (a link-order device)/'
    status=1
fi
exit $status
