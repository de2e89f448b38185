#!/bin/sh
# Checks the compiled stand-in classes against the JNI names and descriptors the agent resolves.
# Usage: check_descriptors.sh <javap> <expectations file> <name>=<jar> ...
#
# Each expectation line: <jar name> <class> <static|instance|absent> <method> <descriptor>
# A method is found in the class or, as JNI finds it, in one of its superclasses of the same jar;
# it must be public, and static exactly when expected. "absent" asks that the class and its
# superclasses have no method of that name at all. Exits 1 and lists every mismatch.
set -u
javap=$1
expect=$2
shift 2
tmp=$(mktemp -d) || exit 2
trap 'rm -rf -- "$tmp"' EXIT HUP INT TERM

jar_of() {
    for pair in $jars; do
        case $pair in
            "$1="*) printf '%s' "${pair#*=}"; return 0 ;;
        esac
    done
    return 1
}
jars="$*"

# Prints "name descriptor static|instance public|other" for a class and its superclasses.
members() {
    mcls=$2
    while [ -n "$mcls" ]; do
        # Each class is disassembled once per jar: the families share their base classes.
        raw="$tmp/raw_$(printf '%s' "$1" | tr '/' '_')_$mcls"
        if [ ! -f "$raw" ]; then
            if ! "$javap" -s -p -cp "$1" "$mcls" > "$tmp/javap.out" 2> "$tmp/javap.err"; then
                cat "$tmp/javap.err" >&2
                return 1
            fi
            mv "$tmp/javap.out" "$raw"
        fi
        awk '
            /^    descriptor: / {
                if (decl != "") {
                    sub(/^    descriptor: /, "")
                    head = decl
                    sub(/\(.*/, "", head)
                    n = split(head, words, " ")
                    name = words[n]
                    if (index(name, ".") > 0) name = "<init>"
                    kind = (decl ~ /(^| )static /) ? "static" : "instance"
                    access = (decl ~ /^public /) ? "public" : "other"
                    print name, $0, kind, access
                }
                decl = ""
                next
            }
            /^  [^ ].*\(.*\)/ { decl = $0; sub(/^  /, "", decl); next }
            { decl = "" }
        ' "$raw"
        mcls=$(sed -n 's/^.*class [^ ]* extends \([^ {]*\).*$/\1/p' "$raw" | head -n 1)
        case $mcls in
            java.* | '') mcls='' ;;
        esac
    done
}

failures=0
checked=0
while read -r jar cls kind method descriptor rest; do
    case $jar in
        '' | '#'*) continue ;;
    esac
    checked=$((checked + 1))
    path=$(jar_of "$jar") || { echo "FAIL unknown jar name $jar" ; failures=$((failures + 1)); continue; }
    cache="$tmp/$(printf '%s_%s' "$jar" "$cls" | tr '/' '.')"
    if [ ! -f "$cache" ]; then
        if ! members "$path" "$(printf '%s' "$cls" | tr '/' '.')" > "$cache"; then
            echo "FAIL $jar $cls: class not found"
            failures=$((failures + 1))
            continue
        fi
    fi
    if [ "$kind" = absent ]; then
        if awk -v m="$method" '$1 == m { found = 1 } END { exit !found }' "$cache"; then
            echo "FAIL $jar $cls.$method: present, expected absent"
            failures=$((failures + 1))
        fi
        continue
    fi
    line=$(awk -v m="$method" -v d="$descriptor" '$1 == m && $2 == d { print; exit }' "$cache")
    if [ -z "$line" ]; then
        have=$(awk -v m="$method" '$1 == m { printf " %s", $2 }' "$cache")
        echo "FAIL $jar $cls.$method $descriptor: not found (has:${have:- nothing})"
        failures=$((failures + 1))
        continue
    fi
    set -- $line
    if [ "$3" != "$kind" ]; then
        echo "FAIL $jar $cls.$method $descriptor: $3, expected $kind"
        failures=$((failures + 1))
    fi
    if [ "$4" != public ]; then
        echo "FAIL $jar $cls.$method $descriptor: not public"
        failures=$((failures + 1))
    fi
done < "$expect"
echo "$checked expectations checked, $failures mismatches"
if [ "$checked" -eq 0 ]; then
    exit 1
fi
[ "$failures" -eq 0 ]
