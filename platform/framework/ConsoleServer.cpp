#include "platform/framework/ConsoleServer.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/framework/ConsoleRequest.h"
#include "platform/framework/ConsoleSession.h"
#include "platform/framework/FrameworkState.h"
#include "platform/services/MOK6.h"
#include "platform/services/TAV6.h"

TAV6_UNIT("VUAXO");

namespace {

using Clock = std::chrono::steady_clock;

const int kMaxConnections = 32;
// Commands in flight on one subnode's share.
const int kMaxCommandsPerShare = 32;
// The share of the commands for names that are no registered subnode.
const char* const kUnknownSubnodes = "";
// Refused connections being told why on a thread each, which waits for the client to read the
// line; beyond these a refused one is told at once and closed.
const int kMaxRefusing = 32;
const int kPollMs = 200;
// How long a refused client may go on sending before the console closes on it.
const int kDrainMs = 2000;
// While the system has no descriptor (or memory) for a waiting connection, accepting pauses this
// long at first, twice as long after each failure, at most kAcceptPauseMaxMs: the connection stays
// queued and is served once a descriptor is back, the loop meanwhile costing next to nothing.
const int kAcceptPauseFirstMs = 50;
const int kAcceptPauseMaxMs = 1000;

// The failures of accept that a later accept may not meet: the process or the system is out of
// descriptors or memory for the connection, which stays queued. What is short, in the words of
// the trace, or null for any other failure.
const ConsoleServer::Shortage* shortage(int error) {
    static const ConsoleServer::Shortage Descriptor{
        "no descriptor for a waiting connection, accepting again once one is back", "a descriptor is back"};
    static const ConsoleServer::Shortage Memory{
        "no memory for a waiting connection, accepting again once there is", "there is memory again"};
    if (error == EMFILE || error == ENFILE)
        return &Descriptor;
    if (error == ENOBUFS || error == ENOMEM)
        return &Memory;
    return nullptr;
}

// Tells a client the console cannot serve why, at once: a fresh connection's buffer takes the
// line whole, so the send never waits, and the line stays readable after the close, also for a
// client whose request the close leaves unread.
void refuseAtOnce(int fd, const std::string& reason) {
    const std::string line = "ERROR " + reason + "\n";
    (void)!::send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

int millisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > kPollMs ? kPollMs : static_cast<int>(left);
}

// Sends all of data before the deadline; false when the client is gone, too slow, or the
// console is stopping.
bool sendAll(int fd, const std::string& data, Clock::time_point deadline, const std::atomic<bool>& stopping) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stopping.load() || Clock::now() >= deadline)
                return false;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, millisLeft(deadline));
            continue;
        }
        return false;
    }
    return true;
}

// Reads the request line before the deadline; false when the client sent none in time or
// too much.
bool readLine(int fd, std::string& line, std::string& error, Clock::time_point deadline,
              const std::atomic<bool>& stopping) {
    char buffer[1024];
    while (!stopping.load()) {
        std::size_t nl = line.find('\n');
        if (nl != std::string::npos) {
            line.resize(nl);
            return true;
        }
        if (line.size() > CONSOLE_MAX_LINE) {
            error = "request line too long";
            return false;
        }
        if (Clock::now() >= deadline) {
            error = "no request received";
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, millisLeft(deadline));
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            line.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // End of input: a last line without its line end still counts.
        if (n == 0 && !line.empty())
            return true;
        error = "no request received";
        return false;
    }
    error = "the agent is stopping";
    return false;
}

// True while the client keeps its end open.
bool clientPresent(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return true;
    if (p.revents & (POLLHUP | POLLERR))
        return false;
    char buffer[256];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

// The connecting process's identity; false when the system cannot tell it.
bool peerIdentity(int fd, ConsoleIdentity& who) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    who.uid = cred.uid;
    who.account = ConsoleAccountName(cred.uid);
    return true;
}

// The share a command waits on: its subnode, when the framework serves one of that name.
std::string shareOf(const std::string& subnode) {
    std::size_t first = subnode.find_first_not_of(' ');
    std::size_t last = subnode.find_last_not_of(' ');
    std::string name = first == std::string::npos ? std::string() : subnode.substr(first, last - first + 1);
    for (const FrameworkState::Subnode& known : FrameworkState::instance().subnodes())
        if (!name.empty() && known.name == name)
            return name;
    return kUnknownSubnodes;
}

// A request that a console connection's thread runs on the console's slots; the product's
// waits on a subnode move it to that subnode's share and back.
struct Room {
    ConsoleServer* console = nullptr;
    std::string share;
    // Waits begun and not yet ended; nested ones keep the share of the outermost.
    int waits = 0;
    bool moved = false;
};

thread_local Room* currentRoom = nullptr;

void traceError(const char* what, const std::string& detail) {
    TAV6_FUNCTION(tb, "ConsoleServer", 0x200);
    if (TAV6_Flags(&tb) & TAV6_ERROR)
        TAV6_Printf(&tb, __LINE__, "console: %s: %s", what, detail.c_str());
}

// The console's lock on the file beside its socket.
enum class LockOutcome { Locked, Busy, Failed };

LockOutcome lockConsole(const std::string& lockPath, int& lockFd, std::string& error) {
    lockFd = -1;
    // A lock file that a stopping console removed meanwhile locks nothing: the file locked must
    // still be the one at the path, else the round starts over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = "cannot open the console's lock file " + lockPath + ": " + std::strerror(errno);
            return LockOutcome::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int lockError = errno;
            ::close(fd);
            if (lockError == EWOULDBLOCK)
                return LockOutcome::Busy;
            if (lockError == EINTR)
                continue;
            error = "cannot lock " + lockPath + ": " + std::strerror(lockError);
            return LockOutcome::Failed;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            lockFd = fd;
            return LockOutcome::Locked;
        }
        ::close(fd);
    }
    error = "cannot lock " + lockPath + ": the file is replaced again and again";
    return LockOutcome::Failed;
}

// What a connect to the socket path tells: the error (0 when connected), and for a live
// console the line that refuses a second one.
struct Probe {
    int error = 0;
    std::string serving;
};

Probe probeConsole(const sockaddr_un& address, const std::string& path) {
    Probe probe;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        probe.error = errno;
        return probe;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        probe.error = errno;
        ::close(fd);
        return probe;
    }
    // The peer of a connected socket is the process that listens on it: the operator learns
    // which process to stop.
    struct ucred server {};
    socklen_t length = sizeof server;
    bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &server, &length) == 0 && server.pid > 0;
    ::close(fd);
    probe.serving = "another console serves " + path;
    if (known)
        probe.serving += " (pid " + std::to_string(server.pid) + ")";
    return probe;
}

}  // namespace

std::string ConsoleServer::DefaultPath() {
    std::string path = MOK6_GetEnv("ZEV_CONSOLE_SOCKET", "");
    if (!path.empty())
        return path;
    std::string dir = MOK6_GetEnv("VUAXO_LOG_PATH", "");
    if (dir.empty())
        return "zevagent.sock";
    if (dir.back() != '/')
        dir += '/';
    return dir + "zevagent.sock";
}

bool ConsoleServer::Start(const std::string& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "console socket path is empty or too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // Probe, removal of a stale socket and bind happen under the lock, so of two consoles
    // started at once on one path only one gets that far; the winner keeps the lock while it
    // serves.
    const std::string lockPath = path + ".lock";
    int lockFd = -1;
    LockOutcome locked = lockConsole(lockPath, lockFd, error);
    if (locked == LockOutcome::Failed)
        return false;
    Probe probe = probeConsole(address, path);
    if (locked == LockOutcome::Busy) {
        // Another console holds the lock: it serves the path or is about to.
        error = probe.serving.empty() ? "another console serves " + path + " (it holds " + lockPath + ")"
                                      : probe.serving;
        return false;
    }
    auto fail = [&](const std::string& reason) {
        error = reason;
        ::close(lockFd);
        return false;
    };

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(path + " exists and is not a socket");
        if (!probe.serving.empty())
            return fail(probe.serving);
        // Only a refused connection shows that no one listens. A socket the probe could not
        // reach (another user's, say) may be served, and stays.
        if (probe.error != ECONNREFUSED && probe.error != ENOENT)
            return fail("cannot tell whether a console serves " + path + ": " + std::strerror(probe.error) +
                        (probe.error == EACCES ? " (it may be another user's)" : "") +
                        "; the socket is left in place");
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return fail("cannot remove the stale socket " + path + ": " + std::strerror(errno));
    }

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    // The socket file gets mode 0600 right after bind; the peer check on every connection
    // covers the moment in between.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::string reason = "bind " + path + ": " + std::strerror(errno);
        ::close(fd);
        return fail(reason);
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        std::string reason = "listen " + path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return fail(reason);
    }
    socketDev_ = st.st_dev;
    socketIno_ = st.st_ino;
    path_ = path;
    lockPath_ = lockPath;
    lockFd_ = lockFd;
    listenFd_ = fd;
    stopping_.store(false);
    return true;
}

template <class Work>
int ConsoleServer::startCounted(Work work) {
    int error = 0;
    try {
        std::thread([this, work] {
            work();
            std::lock_guard<std::mutex> hold(mutex_);
            --active_;
            idle_.notify_all();
        }).detach();
        return 0;
    } catch (const std::system_error& refused) {
        error = refused.code().value();
    } catch (...) {
    }
    std::lock_guard<std::mutex> hold(mutex_);
    --active_;
    idle_.notify_all();
    return error != 0 ? error : EAGAIN;
}

int ConsoleServer::AcceptPauseMs() const {
    if (acceptPauseMs_ == 0)
        return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(acceptResumes_ - Clock::now()).count();
    return left <= 0 ? 0 : left > kAcceptPauseMaxMs ? kAcceptPauseMaxMs : static_cast<int>(left);
}

void ConsoleServer::AcceptOne() {
    if (listenFd_ < 0 || AcceptPauseMs() > 0)
        return;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (const Shortage* short_ = shortage(error)) {
            // The socket stays readable while the connection waits: polled again at once, it
            // would take a core for as long as the shortage lasts.
            if (acceptPauseMs_ == 0) {
                shortage_ = short_;
                traceError(short_->begins, std::strerror(error));
            }
            acceptPauseMs_ = acceptPauseMs_ == 0 ? kAcceptPauseFirstMs : std::min(acceptPauseMs_ * 2, kAcceptPauseMaxMs);
            acceptResumes_ = Clock::now() + std::chrono::milliseconds(acceptPauseMs_);
        }
        return;
    }
    if (acceptPauseMs_ != 0) {
        acceptPauseMs_ = 0;
        traceError("accepting again", shortage_ ? shortage_->ends : "");
    }
    bool busy;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        busy = active_ - refusing_ - parked_ >= kMaxConnections || stopping_.load();
        if (busy && refusing_ >= kMaxRefusing) {
            refuseAtOnce(fd, "the console is busy");
            return;
        }
        ++active_;
        if (busy)
            ++refusing_;
    }
    const int refused = busy ? startCounted([this, fd] {
        refuse(fd, "the console is busy");
        std::lock_guard<std::mutex> hold(mutex_);
        --refusing_;
    })
                             : startCounted([this, fd] { serve(fd); });
    if (refused != 0) {
        // The client learns why, as a busy one does, rather than reading a connection that
        // closes without a word; the operator reads it in the trace.
        if (!busy)
            traceError("no thread to serve a request, its client is told so and closed", std::strerror(refused));
        refuseAtOnce(fd, busy ? std::string("the console is busy")
                              : std::string("no thread to serve the request: ") + std::strerror(refused));
        if (busy) {
            std::lock_guard<std::mutex> hold(mutex_);
            --refusing_;
        }
    }
}

void ConsoleServer::refuse(int fd, const std::string& reason) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kDrainMs);
    if (sendAll(fd, "ERROR " + reason + "\n", deadline, stopping_)) {
        ::shutdown(fd, SHUT_WR);
        char buffer[1024];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            int wait = millisLeft(deadline);
            if (wait == 0 || stopping_.load())
                break;
            int ready = ::poll(&p, 1, wait);
            if (ready == 0 || (ready < 0 && errno == EINTR))
                continue;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                break;
        }
    }
    ::close(fd);
}

void ConsoleServer::serve(int fd) {
    ConsoleIdentity who;
    if (!peerIdentity(fd, who) || (who.uid != ::geteuid() && who.uid != 0)) {
        refuse(fd, "permission denied");
        return;
    }
    std::string line;
    std::string error;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(clientTimeoutMs_);
    if (!readLine(fd, line, error, deadline, stopping_)) {
        refuse(fd, error);
        return;
    }
    auto write = [&](const std::string& text) {
        return sendAll(fd, text + "\n", Clock::now() + std::chrono::milliseconds(clientTimeoutMs_), stopping_);
    };
    auto wanted = [&] { return !stopping_.load() && clientPresent(fd); };
    ConsoleRequest request;
    if (!ParseConsoleRequest(line, request, error)) {
        // The session answers the malformed line with its reason.
        ConsoleSession::Run(line, write, wanted, who);
    } else if (request.verb != ConsoleVerb::Action) {
        Room room;
        room.console = this;
        currentRoom = &room;
        ConsoleSession::Run(request, write, wanted, who);
        currentRoom = nullptr;
        // A wait the product did not end still ends with the request.
        if (room.moved)
            leaveShare(room.share);
    } else {
        const std::string share = shareOf(request.subnode);
        if (!enterShare(share)) {
            refuse(fd, "the console is busy");
            return;
        }
        ConsoleSession::Run(request, write, wanted, who);
        leaveShare(share);
    }
    ::close(fd);
}

bool ConsoleServer::enterShare(const std::string& share) {
    std::lock_guard<std::mutex> hold(mutex_);
    int& inFlight = shares_[share];
    if (inFlight >= kMaxCommandsPerShare)
        return false;
    ++inFlight;
    ++parked_;
    return true;
}

void ConsoleServer::leaveShare(const std::string& share) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto entry = shares_.find(share);
    if (entry != shares_.end() && --entry->second == 0)
        shares_.erase(entry);
    --parked_;
}

int ConsoleServer::BeginSubnodeWait(const char* subnode) {
    Room* room = currentRoom;
    if (!room || room->waits++ > 0)
        return 0;
    std::string share = shareOf(subnode ? subnode : "");
    if (!room->console->enterShare(share)) {
        room->waits = 0;
        return 1;
    }
    room->share = share;
    room->moved = true;
    return 0;
}

void ConsoleServer::EndSubnodeWait() {
    Room* room = currentRoom;
    if (!room || room->waits == 0 || --room->waits > 0 || !room->moved)
        return;
    room->moved = false;
    room->console->leaveShare(room->share);
}

void ConsoleServer::Stop() {
    if (listenFd_ < 0)
        return;
    stopping_.store(true);
    ::close(listenFd_);
    listenFd_ = -1;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        idle_.wait(hold, [&] { return active_ == 0; });
    }
    // Remove the socket only while it is still the one this console bound.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == socketDev_ && st.st_ino == socketIno_)
        ::unlink(path_.c_str());
    else
        traceError("socket replaced meanwhile, left in place", path_);
    // The lock file goes while its lock is still held: a console that opened it meanwhile finds,
    // once it has the lock, that the file is no longer the one at the path, and starts over.
    struct stat held {};
    if (::fstat(lockFd_, &held) == 0 && ::lstat(lockPath_.c_str(), &st) == 0 && st.st_dev == held.st_dev &&
        st.st_ino == held.st_ino)
        ::unlink(lockPath_.c_str());
    ::close(lockFd_);
    lockFd_ = -1;
}
