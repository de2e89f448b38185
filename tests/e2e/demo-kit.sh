# Sourced by the demo script tests, which keep their files in `dir`.
#
# fail WHAT ends the test with a FAIL line, and the demo's output where it ran one.
fail() {
    echo "FAIL: $*"
    [ -e "$dir/demo.out" ] && cat "$dir/demo.out"
    exit 1
}

# demo_scripts SOURCE_DIR [CMAKE_STATUS] copies run-demo.sh and sim-agent.sh into $dir/tree/scripts
# with stand-ins for the package installer and cmake that record being called in $dir/called
# (cmake then ends with CMAKE_STATUS, 0 when not given), first on PATH, so a run installs and
# builds nothing.
demo_scripts() {
    mkdir -p "$dir/tree/scripts" "$dir/bin" || return 1
    cp "$1/scripts/run-demo.sh" "$1/scripts/sim-agent.sh" "$dir/tree/scripts/" || return 1
    printf '#!/bin/sh\necho installer >> "%s/called"\n' "$dir" > "$dir/tree/scripts/install-deps.sh"
    printf '#!/bin/sh\necho "cmake $*" >> "%s/called"\nexit %s\n' "$dir" "${2:-0}" > "$dir/bin/cmake"
    chmod +x "$dir/bin/cmake"
    export PATH="$dir/bin:$PATH"
}

# hold_port PORT READY_FILE starts a process that listens on 127.0.0.1:PORT (perl, of the base
# system), its pid in `holder`, and returns once it listens; status 1 when it does not within a
# minute or ends first (the port taken by someone else).
hold_port() {
    perl -MIO::Socket::INET -e '
        my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => $ARGV[0], Listen => 1, ReuseAddr => 1)
            or die "cannot listen on port $ARGV[0]: $!\n";
        open(my $f, ">", $ARGV[1]) or die; close($f);
        sleep 600' "$1" "$2" &
    holder=$!
    local tries=0
    until [ -e "$2" ]; do
        tries=$((tries + 1))
        [ "$tries" -gt 600 ] && return 1
        kill -0 "$holder" 2>/dev/null || return 1
        sleep 0.1
    done
}

# await_demo_console DEMO_PID waits until the console at $ZEV_CONSOLE_SOCKET answers `$zevctl
# TABLES` while the demo runs; status 1, with the reason in `why`, when the demo ends first or
# the console has not answered within two minutes.
await_demo_console() {
    local tries=0
    until "$zevctl" --socket "$ZEV_CONSOLE_SOCKET" TABLES > /dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -gt 1200 ] && { why="the demo's agent never answered its console"; return 1; }
        kill -0 "$1" 2>/dev/null || { why="the demo ended during its start"; return 1; }
        sleep 0.1
    done
}

# demo_cell SOURCE_DIR BUILD_DIR DIR PORT lays out in DIR the demo's cell for one test: a private
# copy of the tree as the build laid it out, not the build's own cell, where a run leaves its
# state (the demo starts and stops server1 in the copy; the built tree stays as it was), and
# DIR/zev.xml, the demo's parameter file on that copy and collector port PORT, with the demo's
# profiler restrictions file beside it. The copy's state file in `state`.
demo_cell() {
    cp -a "$2/sim/laid/was61" "$3/was61" || return 1
    sed -e "s/CollectorSessionPort=\"[0-9]*\"/CollectorSessionPort=\"$4\"/" \
        -e "s|WASAppServerRoot=\"[^\"]*\"|WASAppServerRoot=\"$3/was61\"|" \
        -e "s|WASInstanceRoot=\"[^\"]*\"|WASInstanceRoot=\"$3/was61/profiles/AppSrv01\"|" \
        "$1/sim/zev.xml" > "$3/zev.xml" || return 1
    cp "$1/sim/ZEVProfilerRestrictions.ini" "$3/" || return 1
    state=$3/was61/profiles/AppSrv01/logs/zevsim.state
}
