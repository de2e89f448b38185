// The owner of a loopback peer's socket, as /proc shows it: this process for a peer it
// connected, a child for the peer the child connected, nobody for a process that is not the
// peer, and "cannot see" where /proc has no entry for the connection.
#include "agent/protocol/ZEVPeerProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class Listener {
public:
    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 4), 0);
        socklen_t length = sizeof address;
        EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }
    int accept() { return ::accept(fd, nullptr, nullptr); }
    int connect() const {
        int client = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? client : -1;
    }

    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    unsigned short port = 0;
};

TEST(PeerProcess, TheProcessThatConnectedOwnsThePeer) {
    Listener listener;
    int client = listener.connect();
    ASSERT_GE(client, 0);
    int accepted = listener.accept();
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(ZEVPeerProcess::socketOwner(accepted, getpid()), ZEVPeerProcess::Owned);
    EXPECT_EQ(ZEVPeerProcess::socketOwner(accepted, 0), ZEVPeerProcess::NotOwned);
    EXPECT_EQ(ZEVPeerProcess::socketOwner(accepted, 1LL << 40), ZEVPeerProcess::NotOwned);

    // A child that connects on its own: its peer is the child's, not this process's.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // What fork handed down would make the child an owner of this process's peer too.
        ::close(client);
        ::close(accepted);
        int own = listener.connect();
        char done = own >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        for (;;) pause();
    }
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ASSERT_EQ(done, 'y');
    int fromChild = listener.accept();
    ASSERT_GE(fromChild, 0);
    EXPECT_EQ(ZEVPeerProcess::socketOwner(fromChild, child), ZEVPeerProcess::Owned);
    EXPECT_EQ(ZEVPeerProcess::socketOwner(fromChild, getpid()), ZEVPeerProcess::NotOwned);
    EXPECT_EQ(ZEVPeerProcess::socketOwner(accepted, child), ZEVPeerProcess::NotOwned);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // A process that is gone holds nothing.
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    EXPECT_EQ(ZEVPeerProcess::socketOwner(accepted, gone), ZEVPeerProcess::NotOwned);

    // Where the connection tables cannot be read, nothing is decided.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("zev-proc-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    EXPECT_EQ(ZEVPeerProcess::socketOwner(accepted, getpid(), empty.c_str()), ZEVPeerProcess::Unknown);
    std::filesystem::remove_all(empty);
    // Not a connected socket.
    EXPECT_EQ(ZEVPeerProcess::socketOwner(ready[0], getpid()), ZEVPeerProcess::Unknown);

    ::close(fromChild);
    ::close(accepted);
    ::close(client);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
