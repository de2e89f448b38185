#include "agent/protocol/ZEVPeerProcess.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Endpoint {
    std::uint32_t address;  // as in in_addr: network order
    unsigned port;
};

// "0100007F:1F90" of net/tcp, or the 32 hex digits of net/tcp6 holding an IPv4-mapped
// address; false for anything else.
bool parseEndpoint(const std::string& text, Endpoint& out) {
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    std::string host = text.substr(0, colon);
    out.port = static_cast<unsigned>(std::strtoul(text.c_str() + colon + 1, nullptr, 16));
    auto word = [&](std::size_t at) { return static_cast<std::uint32_t>(std::strtoul(host.substr(at, 8).c_str(), nullptr, 16)); };
    if (host.size() == 8) {
        out.address = word(0);
        return true;
    }
    if (host.size() != 32) return false;
    // Four words in memory order; ::ffff:a.b.c.d has zeros, then 0000ffff in network order.
    std::uint32_t words[4] = {word(0), word(8), word(16), word(24)};
    if (words[0] != 0 || words[1] != 0 || words[2] != htonl(0x0000ffffu)) return false;
    out.address = words[3];
    return true;
}

// The inode of the socket whose local end is `local` and remote end `remote`; 0 when none.
unsigned long long findInode(const std::string& table, const Endpoint& local, const Endpoint& remote) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        char localText[64], remoteText[64];
        unsigned long long inode = 0;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
        if (std::sscanf(line.c_str(), " %*s %63s %63s %*s %*s %*s %*s %*s %*s %llu", localText, remoteText,
                        &inode) != 3)
            continue;
        Endpoint l{}, r{};
        if (!parseEndpoint(localText, l) || !parseEndpoint(remoteText, r)) continue;
        if (l.address == local.address && l.port == local.port && r.address == remote.address &&
            r.port == remote.port)
            return inode;
    }
    return 0;
}

}  // namespace

ZEVPeerProcess::_Ownership ZEVPeerProcess::socketOwner(int descriptor, long long pid, const char* procRoot) {
    if (pid <= 0 || pid > 0x7fffffffLL) return NotOwned;
    sockaddr_in peer{}, local{};
    socklen_t peerLength = sizeof peer, localLength = sizeof local;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        peer.sin_family != AF_INET || local.sin_family != AF_INET)
        return Unknown;
    // The peer's own socket: its local end is our remote one.
    const Endpoint peerEnd{peer.sin_addr.s_addr, ntohs(peer.sin_port)};
    const Endpoint ourEnd{local.sin_addr.s_addr, ntohs(local.sin_port)};
    const std::string root(procRoot);
    unsigned long long inode = findInode(root + "/net/tcp", peerEnd, ourEnd);
    if (inode == 0) inode = findInode(root + "/net/tcp6", peerEnd, ourEnd);
    if (inode == 0) return Unknown;

    const std::string fds = root + "/" + std::to_string(pid) + "/fd";
    DIR* directory = ::opendir(fds.c_str());
    if (!directory) return errno == ENOENT || errno == ESRCH ? NotOwned : Unknown;
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    _Ownership result = NotOwned;
    while (dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.') continue;
        char target[64];
        ssize_t n = ::readlinkat(::dirfd(directory), entry->d_name, target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        if (wanted == target) {
            result = Owned;
            break;
        }
    }
    ::closedir(directory);
    return result;
}
