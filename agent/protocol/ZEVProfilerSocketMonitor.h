// The collector listener: the background task that admits the in-JVM data collectors. It binds
// the collector session port, takes the first record of every new connection, which must be a
// PING, checks the collector's build levels, answers with a response and hands the connection
// to the application server whose JVM sent it (through ZEVCollectorAdmission). A PING of a
// remote PMI process goes to the PMI data collector instead. Every connection that is not
// handed on is closed, with a trace line naming the peer and the reason.
//
// There is one listener in the agent (getMonitor). Connections handed to servers stay in the
// listening socket's list until the servers give them back through deleteSocket; the listening
// socket, and with it every connection still listed, goes only with the listener, which the
// agent deletes after the servers. deleteSocket of a connection the listener does not hold is
// harmless, before and after the loop has ended.
//
// The loop ends only at shut-down: a port it cannot bind is tried again every bind period
// (message 84, then 140 once bound), and an accept that fails is traced and tried again after
// a pause of 1 second that doubles up to 60.
//
// The loop only accepts: each new connection gets a thread of its own that awaits its first
// record (for at most the first-frame period), answers it and runs the hand-over, so a
// silent or stalling peer costs only its own connection. At most maxWaiting connections
// await their first record; a further one makes the oldest of them give way (it is closed).
// A thread ends with its connection's admission; the loop joins ended threads as it goes,
// and at shut-down cuts the waits still running and joins every thread before it returns.
// The periods, the bound and the making of the listening socket are seams that tests shorten
// or replace; they are set before the thread starts.
#pragma once

#include "agent/runtime/ZEVAsynchronousTask.h"
#include "agent/runtime/ZEVReturnCode.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <thread>

class ZEVCollectorAdmission;
class ZEVPingRequest;
class ZEVServerSocket;
class ZEVSocketConnection;

class ZEVProfilerSocketMonitor : public ZEVAsynchronousTask {
public:
    // The build levels the agent requires of a data collector, and its own.
    static const long long RequiredProfilerBuildLevel = 1203318;
    static const long long RequiredWorkloadAnalysisBuildLevel = 1304104;
    static const long long AgentBuildLevel = 1304232;

    // The loop's periods, in seconds.
    struct Timing {
        long bindRetrySeconds = 60;
        long acceptSeconds = 60;
        long firstFrameSeconds = 60;
        long acceptPauseFirstSeconds = 1;
        long acceptPauseMaxSeconds = 60;
        // Connections awaiting their first record at once, at most; below the listening
        // socket's own bound, so that a newcomer is never refused for the oldest's sake.
        std::size_t maxWaiting = 32;
    };
    typedef ZEVServerSocket* (*ServerSocketFactory)(unsigned short port, const char* name, int backlog);
    typedef ZEVSocketConnection* (*AcceptFunction)(ZEVServerSocket& socket, ZEVReturnCode& rc, long timeoutSeconds);

    // Stores the port (0 binds a free port, which getBoundPort then answers) and becomes the
    // agent's listener; binds nothing yet. The admission is the caller's and must outlive the
    // listener; null admits no collector.
    ZEVProfilerSocketMonitor(unsigned short port, ZEVCollectorAdmission* admission);
    // Stops the loop, destroys the listening socket and every connection still listed, and
    // stops being the agent's listener.
    ~ZEVProfilerSocketMonitor() override;

    // Seams; call before startBackgroundThread. The first-frame period is at most 60 seconds.
    void setTiming(const Timing& timing);
    void setServerSocketFactory(ServerSocketFactory factory);
    void setAcceptFunction(AcceptFunction accept);
    const Timing& getTiming() const { return timing; }
    // The configured port.
    unsigned short getPort() const { return port; }

    void backgroundProcessing() override;
    // Also wakes an accept in progress, so the loop ends at once.
    void shutdown() override;

    // Closes and frees a connection the listener accepted; any other pointer is left alone.
    void deleteSocket(ZEVSocketConnection* connection);
    // The port of the listening socket; 0 while none is bound.
    unsigned short getBoundPort() const { return boundPort.load(std::memory_order_acquire); }

    // The agent's listener, or null.
    static ZEVProfilerSocketMonitor* getMonitor() { return pMonitor.load(std::memory_order_acquire); }
    // Posts a product event of severity 2 with the current local time; the text's first word
    // is its identifier.
    static void writeProductEvent(const char* file, const char* function, const int line, const char* text);

    static std::atomic<ZEVProfilerSocketMonitor*> pMonitor;

private:
    // Binds the port, retrying every bind period until bound or shut down.
    void bind();
    void acceptConnections();
    // One accepted connection on its way to admission, with its own thread.
    struct Admission {
        ZEVSocketConnection* connection;
        std::thread thread;
        bool waiting = true;   // no first record yet; its descriptor is open
        bool cut = false;      // its wait was cut (shut-down, or it gave way)
        bool ended = false;    // the thread is done with the connection
    };
    // Starts the admission thread of a new connection, first making the oldest waiting ones
    // give way while the bound is reached.
    void admit(ZEVSocketConnection* connection);
    // Cuts the wait of the oldest waiting connection; under admissionsMutex.
    bool cutOldestWait();
    // Joins the threads that have ended; all of them (cutting every wait first) when final.
    void reapAdmissions(bool final);
    // The body of an admission thread: serve, then mark the admission ended.
    void runAdmission(Admission* entry);
    // The first record of a new connection, and what follows from it.
    void serve(Admission* admission);
    void answerPing(ZEVSocketConnection* connection, const ZEVPingRequest& ping);
    // Closes a connection that is not handed on, with a trace line of peer and reason.
    void close(ZEVSocketConnection* connection, const char* reason);
    bool stopping() const { return shutdownFlag.load() != 0; }

    std::atomic<ZEVServerSocket*> listeningSocket;
    unsigned short port;
    std::atomic<unsigned short> boundPort;
    ZEVCollectorAdmission* admission;
    Timing timing;
    ServerSocketFactory serverSocketFactory;
    AcceptFunction acceptFunction;
    std::mutex admissionsMutex;
    std::condition_variable admissionEnded;
    std::list<Admission> admissions;
};
