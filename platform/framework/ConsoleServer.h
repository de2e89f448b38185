#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>

// dovmain's local console: a Unix-domain stream socket, mode 0600, that takes one request
// line per connection and answers it (ConsoleSession). Each connection is served on a
// thread of its own, so a long stream does not hold up other requests. Only the agent's own
// user (or root) is served; the account of the connecting process (its peer credentials) is
// the user of its Take Action commands.
//
// Room: 32 connections share the console's slots while they send their request line and
// while a HELP, TABLES, SUBNODES, QUERY or STREAM is answered; beyond them a connection is
// refused as busy. An ACTION leaves those slots once its line is read and waits for its
// answer on the share of its subnode: up to 32 requests in flight per registered subnode
// (commands, and queries that wait there, below), and one share of 32 for all names the
// framework does not serve. A command may wait long on the
// product (a server whose peer does not answer holds every command aimed at it), so commands
// held up by one subnode cost only that subnode's share: queries, listings and the other
// subnodes' commands keep their room. A command beyond its subnode's share is refused as
// busy. A QUERY that has to wait on one subnode's product side (the product says so with
// AXO_Subnode_BeginWait, on the request's own thread) moves to that subnode's share for the
// wait and comes back to the slots after it, even when they are all taken meanwhile (new
// connections are then refused until there is room again). Queries and commands count alike
// in a share; a query beyond its subnode's share is told so (BeginSubnodeWait answers
// nonzero) and does not wait: the product then answers that subnode's part of the request
// as it does when its peer has not answered. Every connection, a waiting command too, is a thread
// of its own. What answers hold together is bounded by these counts: an answer keeps about
// twice its spool's bound of memory (ConsoleSession, ConsoleSpool), the rest on disk.
//
// Time limits: a client has one deadline, the client limit, to send its whole request line,
// and the same limit for each answer line it is sent. A client that is refused (all
// connections busy, or not the agent's user) is sent its ERROR line, then the console shuts
// its writing side and reads what the client still sends, briefly, before closing: closing
// with the client's request unread would make the client's send fail before it can read the
// reason.
class ConsoleServer {
public:
    // A shortage of the system's that pauses accepting, as the trace tells its beginning and end.
    struct Shortage {
        const char* begins;
        const char* ends;
    };
    // The client limit of the console dovmain serves.
    static const int DefaultClientTimeoutMs = 30000;

    explicit ConsoleServer(int clientTimeoutMs = DefaultClientTimeoutMs) : clientTimeoutMs_(clientTimeoutMs) {}
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;
    ~ConsoleServer() { Stop(); }

    // ZEV_CONSOLE_SOCKET, else "zevagent.sock" in VUAXO_LOG_PATH, else in the working
    // directory.
    static std::string DefaultPath();

    // Binds and listens. Refuses a path that another live console serves (the error names the
    // serving process's pid where the system tells it) or that exists and is not a socket; a
    // stale socket (a connect to it is refused) is replaced, one the probe cannot reach for any
    // other reason is left in place and refused with the reason. The console holds an
    // exclusive lock on "<path>.lock" (created mode 0600) from before the probe until Stop, so
    // of two consoles started at once on one path one serves and the other is refused.
    bool Start(const std::string& path, std::string& error);
    int ListenFd() const { return listenFd_; }
    // Accepts one waiting connection and starts serving it. When the system has no descriptor
    // (or memory) for it, the connection stays queued and accepting pauses (AcceptPauseMs),
    // longer after each failure up to a second; the first accept that succeeds ends the pause.
    // A connection that gets no thread is sent its ERROR line with the reason and closed.
    void AcceptOne();
    // How long the caller should leave the listening socket alone before AcceptOne (which does
    // nothing meanwhile): 0 while accepting, else the milliseconds left of the pause. Called on
    // the accepting thread.
    int AcceptPauseMs() const;
    // Stops accepting, ends the streams, waits for every connection, removes the socket and
    // the lock file and releases the lock.
    // A command that waits on the product is waited for: the product ends its waits once it
    // is asked to shut down.
    void Stop();

    // The request that the calling thread serves for a console connection is about to wait
    // on the named subnode: it moves from the console's slots to that subnode's share. 0 when
    // it may wait (moved; already waiting on a share, which it keeps; or the thread serves
    // no console request, which changes nothing); nonzero when that share is full, nothing
    // moved and no EndSubnodeWait is owed. AXO_Subnode_BeginWait is the product's way in.
    static int BeginSubnodeWait(const char* subnode);
    // Ends the wait the last successful BeginSubnodeWait began on this thread: the request
    // goes back to the console's slots once its outermost wait ends.
    static void EndSubnodeWait();

private:
    void serve(int fd);
    // Moves a read ACTION, or a QUERY that waits on a subnode, from the console's slots to
    // that subnode's share; false when the share is full.
    bool enterShare(const std::string& share);
    void leaveShare(const std::string& share);
    // Sends the ERROR line, ends the writing side, drains briefly and closes.
    void refuse(int fd, const std::string& reason);
    // Runs `work` on a thread of its own counted in active_; 0, or the error number (nothing
    // started) when no thread could be made.
    template <class Work>
    int startCounted(Work work);

    std::string path_;
    int listenFd_ = -1;
    dev_t socketDev_ = 0;
    ino_t socketIno_ = 0;
    std::string lockPath_;
    int lockFd_ = -1;
    std::atomic<bool> stopping_{false};
    // The accept pause (AcceptOne's thread alone): its length, 0 while accepting, and its end.
    int acceptPauseMs_ = 0;
    // What the system had none of when the pause began, or null.
    const Shortage* shortage_ = nullptr;
    std::chrono::steady_clock::time_point acceptResumes_{};
    std::mutex mutex_;
    std::condition_variable idle_;
    int active_ = 0;
    int refusing_ = 0;
    // Commands on their subnode's share, in all and by share.
    int parked_ = 0;
    std::map<std::string, int> shares_;
    const int clientTimeoutMs_;
};
