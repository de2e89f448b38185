/*
 * Listens on the collector port on its own task thread: it binds with retries, then accepts
 * connections and starts an admission thread for each one, which waits for that connection's first
 * record. A PING that passes the build-level checks is answered and passed, through the
 * ZEVCollectorAdmission given at construction, to the PMI data collector or to an application
 * server; every other connection is closed with a traced reason. Admissions sit in a list guarded
 * by admissionsMutex. The accept loop bounds how many still await a first record by cutting the
 * oldest one, and it joins finished admissions between accepts.
 */
#include "agent/protocol/ZEVProfilerSocketMonitor.h"

#include "agent/protocol/ZEVCollectorAdmission.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVResponse.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVServerSocket.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVProductEventCollector.h"
#include "agent/runtime/ZEVTrace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <system_error>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

ZEV_TRACE_UNIT("ZEVCPMON");

// Points to the monitor constructed last; a destructor clears it only while it still points to
// that object.
std::atomic<ZEVProfilerSocketMonitor*> ZEVProfilerSocketMonitor::pMonitor{nullptr};

namespace {

// Upper bound for timing.firstFrameSeconds, and the value setTiming puts in place of an
// out-of-range one.
const long MaxFirstFrameSeconds = 60;
// Backlog given to each listening socket that bind creates.
const int ListenBacklog = 100;

// Default serverSocketFactory, restored by setServerSocketFactory when it is given a null factory.
ZEVServerSocket* newServerSocket(unsigned short port, const char* name, int backlog) {
    return new ZEVServerSocket(port, name, backlog);
}

// Default acceptFunction, restored by setAcceptFunction when it is given a null one.
ZEVSocketConnection* acceptClient(ZEVServerSocket& socket, ZEVReturnCode& rc, long timeoutSeconds) {
    return socket.clientAccept(rc, timeoutSeconds);
}

// The low 32 bits, as the trace lines show process ids and levels.
int low32(long long value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

}  // namespace

ZEVProfilerSocketMonitor::ZEVProfilerSocketMonitor(unsigned short portNumber, ZEVCollectorAdmission* admitter)
    : listeningSocket(nullptr),
      port(portNumber),
      boundPort(0),
      admission(admitter),
      serverSocketFactory(newServerSocket),
      acceptFunction(acceptClient) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::ZEVProfilerSocketMonitor", ZEV_PUBLIC);
    // Release order, so that a thread that loads pMonitor with acquire order sees the fields set
    // above.
    pMonitor.store(this, std::memory_order_release);
}

ZEVProfilerSocketMonitor::~ZEVProfilerSocketMonitor() {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::~ZEVProfilerSocketMonitor", ZEV_PUBLIC);
    // shutdown runs first, so the task is told to stop and a pending accept ends before the
    // listening socket is deleted.
    shutdown();
    ZEVProfilerSocketMonitor* self = this;
    // The compare-exchange leaves pMonitor alone when a newer monitor has already replaced this
    // one.
    pMonitor.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // The exchange leaves null behind, so the socket is deleted once and deleteSocket finds no
    // socket afterwards.
    delete listeningSocket.exchange(nullptr, std::memory_order_acq_rel);
}

// Stores a clamped copy. A firstFrameSeconds of 0, of less than 0 or above 60 becomes 60 (90
// becomes 60, 30 stays 30). maxWaiting is kept between 1 and half of
// ZEVServerSocket::MaxPendingConnections, so 0 becomes 1.
void ZEVProfilerSocketMonitor::setTiming(const Timing& value) {
    timing = value;
    if (timing.firstFrameSeconds <= 0 || timing.firstFrameSeconds > MaxFirstFrameSeconds)
        timing.firstFrameSeconds = MaxFirstFrameSeconds;
    timing.maxWaiting = std::min<std::size_t>(std::max<std::size_t>(timing.maxWaiting, 1),
                                              ZEVServerSocket::MaxPendingConnections / 2);
}

void ZEVProfilerSocketMonitor::setServerSocketFactory(ServerSocketFactory factory) {
    serverSocketFactory = factory ? factory : newServerSocket;
}

void ZEVProfilerSocketMonitor::setAcceptFunction(AcceptFunction accept) {
    acceptFunction = accept ? accept : acceptClient;
}

void ZEVProfilerSocketMonitor::shutdown() {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::shutdown", ZEV_PUBLIC);
    // The flag first, so that the accept failing below reads as the end and not as trouble.
    shutdownFlag.store(1);
    // Shutting the listening descriptor down makes a blocked accept return at once rather than
    // after acceptSeconds.
    if (ZEVServerSocket* socket = listeningSocket.load(std::memory_order_acquire))
        ::shutdown(socket->getSocketDescriptor(), SHUT_RDWR);
    // The base task's shutdown comes last, once the flag is set and the accept has been ended.
    ZEVAsynchronousTask::shutdown();
}

void ZEVProfilerSocketMonitor::backgroundProcessing() {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::backgroundProcessing", ZEV_PUBLIC);
    // The agent's start-up does not wait for the bind.
    startupCompleted(1);
    // bind returns either with the listening socket published or because stopping() became true;
    // the check below tells the two apart.
    bind();
    if (stopping()) return;
    ZEV_TRACE_FLOW("ZEVProfilerSocketMonitor is ready for client connections");
    acceptConnections();
    // The final reap cuts every wait still open and joins every admission thread before the task
    // returns.
    reapAdmissions(true);
    // The listening socket stays: servers may still hold connections it owns.
}

void ZEVProfilerSocketMonitor::bind() {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::bind", ZEV_PRIVATE);
    // Each turn makes a new socket from the factory, so a port that frees up later can still be
    // bound.
    while (!stopping()) {
        ZEVServerSocket* socket = serverSocketFactory(port, "Server Socket", ListenBacklog);
        ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
        if (socket && socket->ok()) {
            listeningSocket.store(socket, std::memory_order_release);
            // Message 140 is logged with the port the socket reports, which is then stored in
            // boundPort.
            if (environment) environment->getLog()->LogError(__FILE__, "bind", __LINE__, 140, static_cast<int>(socket->getPort()));
            // Published last: whoever sees the port also finds message 140 logged.
            boundPort.store(socket->getPort(), std::memory_order_release);
            return;
        }
        // Deletes a socket that is not ok; it is also reached when the factory returned null.
        delete socket;
        // Message 84 carries the wanted port and the retry delay, and the loop then waits
        // bindRetrySeconds on wakeupEvent before the next attempt.
        if (environment)
            environment->getLog()->LogError(__FILE__, "bind", __LINE__, 84, static_cast<int>(port),
                                            static_cast<int>(timing.bindRetrySeconds));
        wakeupEvent.waitWithTimeout(timing.bindRetrySeconds);
    }
}

void ZEVProfilerSocketMonitor::acceptConnections() {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::acceptConnections", ZEV_PRIVATE);
    // Not null here: backgroundProcessing calls this loop only after bind has published a socket.
    ZEVServerSocket* socket = listeningSocket.load(std::memory_order_acquire);
    long pause = timing.acceptPauseFirstSeconds;
    while (!stopping()) {
        ZEVReturnCode rc;
        // acceptSeconds bounds each accept, so finished admissions are joined at least that often
        // even when no client connects.
        ZEVSocketConnection* connection = acceptFunction(*socket, rc, timing.acceptSeconds);
        // Runs after each accept, successful or not, so ended admission threads do not pile up
        // unjoined.
        reapAdmissions(false);
        if (!connection) {
            // Return code 30, which serve reports as no first record within the time, marks here
            // an accept that ran out of time; the loop simply turns again without a pause.
            if (rc == 30u || stopping()) continue;
            // A transient failure (a signal, a client that reset, no descriptors left) must not
            // end collection for every server until the agent restarts.
            ZEV_TRACE_ERROR("Accepting a collector connection failed with return code %u; trying again in %li seconds",
                            static_cast<unsigned>(rc), pause);
            wakeupEvent.waitWithTimeout(pause);
            // The pause doubles up to acceptPauseMaxSeconds. With a first pause of 1 and a maximum
            // of 8, failures in a row wait 1, 2, 4, 8 and then 8 seconds.
            pause = std::min(pause * 2, timing.acceptPauseMaxSeconds);
            continue;
        }
        // One successful accept resets the pause to its first value.
        pause = timing.acceptPauseFirstSeconds;
        // A connection accepted just as shutdown began is closed here rather than admitted.
        if (stopping()) {
            close(connection, "the agent is shutting down");
            break;
        }
        admit(connection);
    }
}

void ZEVProfilerSocketMonitor::admit(ZEVSocketConnection* connection) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::admit", ZEV_PRIVATE);
    // The lock is held until the new thread exists, so the list and the count of waiting entries
    // change together.
    std::unique_lock<std::mutex> hold(admissionsMutex);
    // At least one connection may wait, even if timing.maxWaiting was set to 0 without setTiming.
    const std::size_t bound = std::max<std::size_t>(timing.maxWaiting, 1);
    auto waitingNow = [this] {
        std::size_t n = 0;
        for (const Admission& entry : admissions) n += entry.waiting ? 1 : 0;
        return n;
    };
    // A cut wait ends at once; waiting for it keeps the listening socket's own count of
    // connections without a first record below its bound.
    while (waitingNow() >= bound && !stopping()) {
        cutOldestWait();
        // The one-second limit lets the loop see stopping() even when no notify comes.
        admissionEnded.wait_for(hold, std::chrono::seconds(1));
    }
    // std::list keeps each node at a fixed address, so the thread can hold a pointer to its entry
    // while other entries are added or spliced away.
    admissions.emplace_back();
    Admission* entry = &admissions.back();
    entry->connection = connection;
    try {
        entry->thread = std::thread(&ZEVProfilerSocketMonitor::runAdmission, this, entry);
    } catch (const std::system_error&) {
        // Without a thread the entry is dropped. The lock is released before close, so close runs
        // outside admissionsMutex.
        admissions.pop_back();
        hold.unlock();
        close(connection, "no thread for its admission");
    }
}

void ZEVProfilerSocketMonitor::runAdmission(Admission* entry) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::runAdmission", ZEV_PRIVATE);
    // serve's outcome, normal or by exception, always ends in marking the entry below, so
    // reapAdmissions will join this thread.
    try {
        serve(entry);
    } catch (...) {
        // The connection may already be a server's: it stays listed, and goes with the
        // listening socket at the latest.
        ZEV_TRACE_ERROR("Admission of a collector connection ended by an exception");
    }
    std::lock_guard<std::mutex> ended(admissionsMutex);
    // Clears waiting too, in case serve left before clearing it, so admit's count and its wait see
    // this entry as gone.
    entry->waiting = false;
    entry->ended = true;
    admissionEnded.notify_all();
}

// The caller holds admissionsMutex. Entries are in admission order, so the first one that is
// waiting and not yet cut is the oldest; it returns false when no such entry is left.
bool ZEVProfilerSocketMonitor::cutOldestWait() {
    for (Admission& entry : admissions) {
        if (!entry.waiting || entry.cut) continue;
        entry.cut = true;
        // Ends the receive; the descriptor stays open until the admission thread closes it.
        ::shutdown(entry.connection->getSocketDescriptor(), SHUT_RDWR);
        return true;
    }
    return false;
}

// Ended entries are moved out under the lock and joined after it is released. runAdmission takes
// admissionsMutex before it can end, so a join under the lock would never return for a thread that
// is still running.
void ZEVProfilerSocketMonitor::reapAdmissions(bool final) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::reapAdmissions", ZEV_PRIVATE);
    std::list<Admission> done;
    {
        std::lock_guard<std::mutex> hold(admissionsMutex);
        if (final) {
            // Each call marks one more entry as cut, so the loop ends once every waiting entry has
            // been cut.
            while (cutOldestWait()) {
            }
            // Nodes keep their addresses when spliced, so running threads are unaffected.
            done.splice(done.end(), admissions);
        } else {
            for (auto it = admissions.begin(); it != admissions.end();) {
                auto next = std::next(it);
                // Only entries whose thread has marked them ended are taken; a running thread's
                // node stays in admissions.
                if (it->ended) done.splice(done.end(), admissions, it);
                it = next;
            }
        }
    }
    for (Admission& entry : done)
        if (entry.thread.joinable()) entry.thread.join();
}

void ZEVProfilerSocketMonitor::serve(Admission* entry) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::serve", ZEV_PRIVATE);
    ZEVSocketConnection* connection = entry->connection;
    ZEVReturnCode rc;
    std::unique_ptr<ZEVBuffer> buffer(
        connection->receive(rc, timing.firstFrameSeconds, ZEVSocketConnection::NoTimeoutMessage));
    bool cut;
    {
        std::lock_guard<std::mutex> hold(admissionsMutex);
        // Leaving the waiting state under the lock frees a place for admit and wakes it. The cut
        // flag is read in the same step, so a cut made after the receive is still seen.
        entry->waiting = false;
        cut = entry->cut;
        admissionEnded.notify_all();
    }
    // A cut wins even when a record did arrive, because the place of this connection has already
    // been given to another one.
    if (cut) {
        char reason[128];
        if (stopping())
            std::snprintf(reason, sizeof reason, "the agent is shutting down");
        else
            std::snprintf(reason, sizeof reason,
                          "gave way to a newer connection: %zu connections were awaiting their first record",
                          static_cast<std::size_t>(timing.maxWaiting));
        close(connection, reason);
        return;
    }
    if (!buffer) {
        char reason[96];
        // Return code 30 is reported as the first-record time running out; any other code is shown
        // as it is.
        if (rc == 30u)
            std::snprintf(reason, sizeof reason, "no first record within %li seconds", timing.firstFrameSeconds);
        else
            std::snprintf(reason, sizeof reason, "first record not received, return code %u", static_cast<unsigned>(rc));
        close(connection, reason);
        return;
    }
    // A record that cannot be decoded gives null, and the cast below then gives null too.
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(*buffer));
    // Any record type other than a PING gives null here and is closed with its own reason.
    const ZEVPingRequest* ping = dynamic_cast<const ZEVPingRequest*>(record.get());
    if (!ping) {
        close(connection, record ? "first record is not a PING" : "first record cannot be decoded");
        return;
    }
    answerPing(connection, *ping);
}

void ZEVProfilerSocketMonitor::answerPing(ZEVSocketConnection* connection, const ZEVPingRequest& ping) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::answerPing", ZEV_PRIVATE);
    // The response starts with no OK and no response data; the steps below set them according to
    // the PING.
    ZEVResponse response(0, 0, nullptr);
    // The response carries the PING's correlator id, so the collector can match the answer to its
    // request.
    response.setCorrelatorId(ping.getCorrelatorId());

    if (ping.getPingSource() == ZEVPingRequest::RemotePMI) {
        // An expected remote PMI process gets OK 1 before its connection is handed over; if the
        // PMI data collector does not take it, the connection is closed here.
        if (admission && admission->isThisPingExpected(ping)) {
            response.setOK(1);
            response.send(*connection);
            if (!admission->takeRemotePMISocket(connection))
                close(connection, "the PMI data collector did not take the connection");
            return;
        }
        // An unexpected remote PMI process still gets a response, without OK, before the
        // connection is closed.
        response.send(*connection);
        ZEV_TRACE_ERROR("Unexpected PING request from remote PMI process id %i is rejected", low32(ping.getProcessId()));
        close(connection, "PING of a remote PMI process that is not expected");
        return;
    }

    ZEV_TRACE_FLOW("Receive PING request from process id %i", low32(ping.getProcessId()));
    // A profiler level below RequiredProfilerBuildLevel sets the first error code, and the
    // workload level is then not checked.
    if (ping.getProfilerBuildLevel() < RequiredProfilerBuildLevel) {
        ZEV_TRACE_ERROR("Error - Profiler build level for Process Id %i is incompatible with the agent",
                        low32(ping.getProcessId()));
        ZEV_TRACE_ERROR("Required build level is %i.  Actual build level is %i",
                        static_cast<int>(RequiredProfilerBuildLevel), low32(ping.getProfilerBuildLevel()));
        writeProductEvent(__FILE__, "answerPing", __LINE__, "ZEVXXXXE Incompatible Profiler Build Level Detected");
        response.setResponseData(ZEVReturnCode::TheProfilerBuildLevelIncompatibleMonitoringAgent);
    } else if (ping.getWorkloadAnalysisBuildLevel() != 0 &&
               ping.getWorkloadAnalysisBuildLevel() < RequiredWorkloadAnalysisBuildLevel) {
        ZEV_TRACE_ERROR("Error - Workload Analysis build level for Process Id %i is incompatible with the agent",
                        low32(ping.getProcessId()));
        ZEV_TRACE_ERROR("Required build level is %i.  Actual build level is %i",
                        static_cast<int>(RequiredWorkloadAnalysisBuildLevel),
                        low32(ping.getWorkloadAnalysisBuildLevel()));
        writeProductEvent(__FILE__, "answerPing", __LINE__,
                          "ZEVXXXXE Incompatible Workload Analysis Build Level Detected");
        response.setResponseData(ZEVReturnCode::TheWorkloadAnalysisBuildLevelIncompatibleMonitoring);
    }
    // Non-zero response data can only be one of the two error codes set above; the collector gets
    // that code before its connection is closed.
    if (response.getResponseData() != 0) {
        response.send(*connection);
        close(connection, response.getResponseData() == ZEVReturnCode::TheProfilerBuildLevelIncompatibleMonitoringAgent
                              ? "profiler build level too old"
                              : "workload analysis build level too old");
        return;
    }

    ZEVCollectorAdmission::_HandOver result = ZEVCollectorAdmission::NoServer;
    // The lambda holds response by reference. It is only valid while answerPing runs, so handOver
    // has to call it before it returns, before the server's foundProfiler gets the connection.
    auto answer = [&response, connection](int claimed) {
        if (claimed) {
            response.setOK(1);
            // Only a claimed PING gets OK 1 and the agent's build level; an unclaimed one is sent
            // the response as it stands.
            response.setResponseData(AgentBuildLevel);
        }
        response.send(*connection);
    };
    if (admission)
        result = admission->handOver(connection, ping, answer);
    else
        answer(0);
    // Taken needs no step here: the connection belongs to the server now.
    if (result == ZEVCollectorAdmission::NoServer)
        close(connection, "no running, monitored application server has the PING's process id");
    else if (result == ZEVCollectorAdmission::Refused)
        close(connection, "the application server refused the connection");
}

void ZEVProfilerSocketMonitor::close(ZEVSocketConnection* connection, const char* reason) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::close", ZEV_PRIVATE);
    // The buffer has room for a dotted IPv4 address plus ":65535". The peer stays "unknown peer"
    // when getpeername fails or the peer is not IPv4.
    char peer[INET_ADDRSTRLEN + 8] = "unknown peer";
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getpeername(connection->getSocketDescriptor(), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        address.sin_family == AF_INET) {
        char host[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
        std::snprintf(peer, sizeof peer, "%s:%u", host, static_cast<unsigned>(ntohs(address.sin_port)));
    }
    ZEV_TRACE_ERROR("Collector connection from %s closed: %s", peer, reason);
    // The connection is deleted through the listening socket, which owns the connections it
    // accepted.
    deleteSocket(connection);
}

void ZEVProfilerSocketMonitor::deleteSocket(ZEVSocketConnection* connection) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::deleteSocket", ZEV_PUBLIC);
    // When no listening socket is bound, for instance after the destructor, nothing is deleted.
    if (ZEVServerSocket* socket = listeningSocket.load(std::memory_order_acquire)) socket->deleteSocket(connection);
}

void ZEVProfilerSocketMonitor::writeProductEvent(const char* file, const char* function, const int line,
                                                 const char* text) {
    ZEV_ENTRY("ZEVProfilerSocketMonitor::writeProductEvent", ZEV_PUBLIC);
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    // Without an agent environment no product event is posted.
    if (!environment) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local tm without the shared static buffer of localtime, since admission
    // threads may call this at the same time.
    localtime_r(&now, &local);
    environment->getProductEventCollector()->postProductEvent(file, function, line, &local, 2, text);
}
