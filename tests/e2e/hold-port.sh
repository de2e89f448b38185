# Sourced by the demo script tests. hold_port PORT READY_FILE starts a process that listens on
# 127.0.0.1:PORT (perl, of the base system), its pid in `holder`, and returns once it listens;
# status 1 when it does not within a minute or ends first (the port taken by someone else).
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
