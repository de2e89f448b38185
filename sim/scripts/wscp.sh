#!/bin/sh
# Simulated scripting client of WebSphere 3.5 and 4.0.
# Usage: wscp.sh -p <properties file> -f <command file>   (or -c <command>)
#
# Records its arguments, keeps a copy of both files under logs/wscp/ (values of keys that
# contain "password" are masked), and answers each command line of the command file:
#   ApplicationServer show {/Node:N/ApplicationServer:S/} -attribute { CommandLineArgs | JVMConfig }
#   ApplicationServer modify {/Node:N/ApplicationServer:S/} -attribute { ... }
#   ApplicationServer start|stop {/Node:N/ApplicationServer:S/}
#   EnterpriseApp list | EnterpriseApp start|stop <application>
# The server settings that modify writes are kept in logs/wscp/<server>.<attribute>.
ZEVSIM_SOURCED=1
. "$(dirname -- "$0")/setupCmdLine.sh"
zevsim_record wscp.sh "$@"

props=''
cmdfile=''
command=''
while [ $# -gt 0 ]; do
    case $1 in
        -p | -f | -c)
            if [ $# -lt 2 ]; then
                echo "wscp: option $1 needs a value" >&2
                exit 2
            fi
            case $1 in
                -p) props=$2 ;;
                -f) cmdfile=$2 ;;
                -c) command=$2 ;;
            esac
            shift 2 ;;
        *) echo "wscp: unknown option: $1" >&2; exit 2 ;;
    esac
done
if [ -z "$cmdfile" ] && [ -z "$command" ]; then
    echo "wscp: usage: wscp.sh -p <properties> -f <command file>" >&2
    exit 2
fi

umask 077
store=$ZEVSIM_LOGS/wscp
mkdir -p -- "$store" || exit 1
run=1
while [ -e "$store/run-$run.cmd" ]; do
    run=$((run + 1))
done
if [ -n "$props" ]; then
    if [ -r "$props" ]; then
        # Credentials never reach the copy: the value of any key naming a password is masked,
        # whichever separator the line uses ("key=value", "key:value" or "key value"), and
        # whatever lines it goes on in. As in any properties file, a line that ends in an odd
        # number of backslashes goes on in the next one, whose leading blanks do not count; a
        # comment line never goes on. A masked entry is kept as one line.
        awk 'function flush(   lead, rest, key, after, i) {
                 if (count == 0) return
                 match(logical, /^[ \t\f]*/); lead = substr(logical, 1, RLENGTH); rest = substr(logical, RLENGTH + 1)
                 masked = 0
                 if (rest !~ /^[#!]/ && match(rest, /[=: \t\f]/)) {
                     key = substr(rest, 1, RSTART - 1); after = substr(rest, RSTART)
                     match(after, /^[ \t\f]*[=:]?[ \t\f]*/)
                     if (tolower(key) ~ /password/ && RLENGTH < length(after)) {
                         print lead key substr(after, 1, RLENGTH) "********"; masked = 1
                     }
                 }
                 if (!masked) for (i = 1; i <= count; i++) print lines[i]
                 count = 0; logical = ""
             }
             {
                 piece = $0
                 if (count > 0) sub(/^[ \t\f]*/, "", piece)
                 lines[++count] = $0
                 if (count == 1 && piece ~ /^[ \t\f]*[#!]/) { logical = piece; flush(); next }
                 n = 0
                 while (n < length(piece) && substr(piece, length(piece) - n, 1) == "\\") n++
                 if (n % 2 == 1) { logical = logical substr(piece, 1, length(piece) - 1); next }
                 logical = logical piece
                 flush()
             }
             END { flush() }' "$props" > "$store/run-$run.props"
    else
        echo "wscp: cannot read properties file $props" >&2
    fi
fi
if [ -n "$cmdfile" ]; then
    if [ ! -r "$cmdfile" ]; then
        echo "wscp: cannot read command file $cmdfile" >&2
        exit 1
    fi
    cat -- "$cmdfile" > "$store/run-$run.cmd"
else
    printf '%s\n' "$command" > "$store/run-$run.cmd"
fi

# Value of attribute KEY in a Tcl-like list text: the braced value without its braces, or the bare
# word up to the next "}"; prints the text MISSING when the attribute is not there.
attr() {
    printf '%s\n' "$1" | awk -v key="$2" '
        { s = s $0 "\n" }
        END {
            i = index(s, "{" key " ")
            if (i == 0) { printf "MISSING"; exit }
            i += length(key) + 2
            while (substr(s, i, 1) == " ") i++
            out = ""
            if (substr(s, i, 1) != "{") {
                while (i <= length(s) && (c = substr(s, i, 1)) != "}") { out = out c; i++ }
                printf "%s", out; exit
            }
            d = 0
            for (; i <= length(s); i++) {
                c = substr(s, i, 1)
                if (c == "{") { d++; if (d == 1) continue }
                else if (c == "}") { d--; if (d == 0) break }
                out = out c
            }
            printf "%s", out
        }'
}

# Stored attribute of a server, or its default.
stored() {
    if [ -f "$store/$1.$2" ]; then
        cat -- "$store/$1.$2"
    else
        printf '%s' "$3"
    fi
}

keep() {
    if [ "$3" != MISSING ]; then
        printf '%s' "$3" > "$store/$1.$2"
    fi
}

status=0
handle() {
    line=$1
    server=$(printf '%s\n' "$line" | sed -n 's#.*{/Node:[^/]*/ApplicationServer:\([^/]*\)/}.*#\1#p')
    case $line in
        "ApplicationServer "*)
            if ! zevsim_valid_name "$server"; then
                echo "wscp: invalid application server name in: $line" >&2
                status=1
                return
            fi ;;
    esac
    case $line in
        "ApplicationServer show "*CommandLineArgs*)
            printf '{CommandLineArgs {%s}}\n' "$(stored "$server" CommandLineArgs '-Xmx256m')" ;;
        "ApplicationServer show "*JVMConfig*)
            add=$(stored "$server" AdditionalCommandLineArgs '-Xmx256m')
            boot=$(stored "$server" BootClasspathPrepend '')
            sysp=$(stored "$server" SystemProperties '')
            verbose=$(stored "$server" VerboseGC 'false')
            gen=$add
            if [ -n "$boot" ]; then gen="-Xbootclasspath/p:$boot $gen"; fi
            gen="$gen $(printf '%s' "$sysp" | sed 's/{\([^ {}]*\) \([^{}]*\)}/-D\1=\2/g')"
            if [ "$verbose" = true ]; then gen="$gen -verbosegc"; fi
            printf '{JVMConfig {{AdditionalCommandLineArgs {%s}} {BootClasspathAppend {}} {BootClasspathPrepend {%s}} {BootClasspathReplace {}} {Classpath {}} {DebugMode false} {DebugString {}} {DisableJIT false} {GeneratedCommandLineArgs {%s}} {InitialHeapSize 0} {MaxHeapSize 256} {SystemProperties {%s}} {VerboseClassLoading false} {VerboseGC %s} {VerboseJNI false}}}\n' \
                "$add" "$boot" "$gen" "$sysp" "$verbose" ;;
        "ApplicationServer modify "*)
            keep "$server" CommandLineArgs "$(attr "$line" CommandLineArgs)"
            keep "$server" AdditionalCommandLineArgs "$(attr "$line" AdditionalCommandLineArgs)"
            keep "$server" BootClasspathPrepend "$(attr "$line" BootClasspathPrepend)"
            keep "$server" SystemProperties "$(attr "$line" SystemProperties)"
            keep "$server" VerboseGC "$(attr "$line" VerboseGC)" ;;
        "ApplicationServer start "*)
            zevsim_set_state "$server" 3 "${PPID:-0}" && zevsim_log_start "$server" "${PPID:-0}" ;;
        "ApplicationServer stop "*)
            zevsim_set_state "$server" 5 0 && zevsim_log_stop "$server" ;;
        "EnterpriseApp list"*)
            printf '%s\n' '/EnterpriseApp:Shop/' '/EnterpriseApp:Admin/' '{/EnterpriseApp:My App/}' ;;
        "EnterpriseApp start "* | "EnterpriseApp stop "*)
            printf '%s\n' "$line" >> "$store/applications.log" ;;
        '') ;;
        *)
            echo "wscp: unknown command: $line" >&2
            status=1 ;;
    esac
}

if [ -n "$cmdfile" ]; then
    while IFS= read -r cmd || [ -n "$cmd" ]; do
        handle "$cmd"
    done < "$cmdfile"
else
    handle "$command"
fi
exit $status
