// Which local process a loopback peer is: whether the socket at the other end of an accepted
// IPv4 connection is one of the descriptors of a given process. Linux shows both through
// /proc: the peer's socket inode in net/tcp (or net/tcp6, for a peer on an IPv6 socket that
// reached an IPv4 address), and a process's descriptors in <pid>/fd.
#pragma once

class ZEVPeerProcess {
public:
    enum _Ownership {
        Owned = 0,     // the process holds the peer's socket
        NotOwned = 1,  // it does not, or no such process exists
        Unknown = 2    // the agent cannot see (no entry for the peer, descriptors not readable)
    };
    // procRoot is the /proc to read (tests give another).
    static _Ownership socketOwner(int descriptor, long long pid, const char* procRoot = "/proc");
};
