// The server's side of its in-JVM data collector's connection: recognising its PING,
// taking the connection over, the serialised exchanges, polls, transport errors, the
// collection flags and the collector's string abbreviations.
//
// profilerLock is held for every use of the connection, so requests, responses and polls
// never interleave; serverLock may be taken inside it, never around it.
#include "agent/appserver/ZEVApplicationServer.h"

#include "agent/appserver/ZEVPollFiling.h"
#include "agent/protocol/ZEVInitiateCollectionRequest.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVPollRequest.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVStopCollectionRequest.h"
#include "agent/records/ZEVSocketConnection.h"
#include "agent/records/ZEVStringAbbreviationTable.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVLockHold.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Log.h"
#include "platform/rw/RWOrdered.h"

#include <chrono>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>

ZEV_TRACE_UNIT("ZEVSASCN");

namespace {

const ZEV_Log* agentLog() {
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    return environment ? environment->getLog() : nullptr;
}

// Between handing a connection back to the listener (which deletes it) and cutting an
// exchange on it from the destructor: the cut must never reach a deleted connection. Held
// only for a pointer swap, a deleteSocket or a shutdown(2), so one for all servers will do.
std::mutex& connectionRelease() {
    static std::mutex mutex;
    return mutex;
}

const unsigned Refused = ZEVReturnCode::AnInvalidResponseReceivedSocketConnection;

// The bounds of every server's status changes (setChangeBounds).
std::atomic<long long> stalledExchangeMillis{ZEVApplicationServer::DefaultChangeBounds.stalledExchangeMillis};
std::atomic<long long> exchangeWaitMillis{ZEVApplicationServer::DefaultChangeBounds.exchangeWaitMillis};
std::atomic<int> stopAnswerSeconds{ZEVApplicationServer::DefaultChangeBounds.stopAnswerSeconds};

// How often a status change looks again whether the exchange it waits for has ended or stalled.
const std::chrono::milliseconds ChangeLooksEvery{10};

// The data sources a poll for all profiler data refreshes, retired in this order.
const ZEVSample::_DataSource FullPollSources[] = {
    ZEVSample::ProfilerDataSource, ZEVSample::WorkloadAnalysisDataSource, ZEVSample::LockAnalysisDataSource,
    ZEVSample::GarbageCollectionDataSource, ZEVSample::HeapAnalysisDataSource};

}  // namespace

void ZEVApplicationServer::cutBlockedExchange() {
    ZEV_ENTRY("ZEVApplicationServer::cutBlockedExchange", ZEV_PRIVATE);
    // Without profilerLock, which the blocked exchange holds: shutdown(2) ends its wait at
    // once. The listener still closes and frees the connection.
    std::lock_guard<std::mutex> hold(connectionRelease());
    if (ZEVSocketConnection* connection = profilerConnection.load()) connection->shutdownSocket();
}

ZEVApplicationServer::ChangeBounds ZEVApplicationServer::setChangeBounds(const ChangeBounds& bounds) {
    ChangeBounds previous{stalledExchangeMillis.exchange(bounds.stalledExchangeMillis),
                          exchangeWaitMillis.exchange(bounds.exchangeWaitMillis),
                          stopAnswerSeconds.exchange(bounds.stopAnswerSeconds)};
    return previous;
}

long long ZEVApplicationServer::millisCollectorSilent() const {
    // Under the mutex that the connection is handed back under: it is not deleted meanwhile.
    std::lock_guard<std::mutex> hold(connectionRelease());
    const ZEVSocketConnection* connection = profilerConnection.load();
    return connection ? connection->millisWaitingForPeer() : 0;
}

int ZEVApplicationServer::stopAnswerTimeout() const {
    if (!changeUnderWay.load()) return socketReceiveTimeout;
    const int bound = stopAnswerSeconds.load();
    return socketReceiveTimeout > 0 && socketReceiveTimeout < bound ? socketReceiveTimeout : bound;
}

bool ZEVApplicationServer::holdConnectionForChange(ExchangeUnderWay underWay) {
    ZEV_ENTRY("ZEVApplicationServer::holdConnectionForChange", ZEV_PRIVATE);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point waitEnds = Clock::now() + std::chrono::milliseconds(exchangeWaitMillis.load());
    for (;;) {
        if (profilerLock.get(ZEVExclusive, ZEVNoWait) == 0) return true;
        // A poll that goes on (its samples arriving, its last batch being filed, its anchors
        // marked) ends soon, and its collector then takes the stop request; only a collector
        // that keeps an exchange waiting with nothing coming is taken for stalled.
        const long long silent = millisCollectorSilent();
        const char* reason = nullptr;
        bool pastPatience = false;
        if (underWay == CutIt)
            reason = "the connection it is on is done with";
        else if (changeWaitsForNoExchange())
            reason = "the agent ends the collector's session";
        else if (silent >= stalledExchangeMillis.load())
            reason = "its collector has sent nothing for too long";
        else if ((pastPatience = Clock::now() >= waitEnds))
            reason = "it went on past the status change's bound while its collector kept sending";
        if (reason) {
            if (pastPatience) {
                ZEV_TRACE_ERROR("The exchange on the collector connection of application server %s is cut: %s (%lld ms)",
                                getResourceName(), reason, exchangeWaitMillis.load());
                cutPastChangesPatience = true;
            } else {
                ZEV_TRACE_FLOW("The exchange on the collector connection of application server %s is cut: %s "
                               "(silent for %lld ms)", getResourceName(), reason, silent);
            }
            cutBlockedExchange();
            // The cut exchange ends at once and lets the connection go; its failure has been
            // handled under the lock by then.
            const bool held = profilerLock.get(ZEVExclusive, ZEVWait) == 0;
            cutPastChangesPatience = false;
            return held;
        }
        std::this_thread::sleep_for(ChangeLooksEvery);
    }
}

void ZEVApplicationServer::dropConnectionForStop() {
    ZEV_ENTRY("ZEVApplicationServer::dropConnectionForStop", ZEV_PRIVATE);
    // The collector is sent no stop request and the samples of a server that stops are void, so
    // letting a poll finish gains nothing; and one with no receive limit could hold the Take
    // Action for ever.
    const bool held = holdConnectionForChange(CutIt);
    shutdownSocket();
    if (held) profilerLock.release(ZEVExclusive);
}

void ZEVApplicationServer::carryOutHoldingFreeConnection(ExchangeUnderWay underWay) {
    ZEV_ENTRY("ZEVApplicationServer::carryOutHoldingFreeConnection", ZEV_PRIVATE);
    if (statusChangeNoted.load() == 0) return;
    // The connection is held while the change is carried out: its stop request goes out on it,
    // and no exchange that the stop would have to wait for starts first. Under
    // statusChangeMutex, with the change still noted, the connection in place is one the
    // change voids.
    struct Held {
        ZEVApplicationServer& server;
        const bool held;
        ~Held() {
            if (!held) return;
            server.changeUnderWay = false;
            server.profilerLock.release(ZEVExclusive);
        }
    } held{*this, holdConnectionForChange(underWay)};
    // Without the lock (a lock that refused the wait) the steps take it each in turn.
    if (held.held) changeUnderWay = true;
    carryOutNotedChange();
}

ZEVSocketConnection* ZEVApplicationServer::holdConnection(ZEVSocketConnection* connection) {
    connectionIdentity = connection ? ++admissions : 0;
    return profilerConnection.exchange(connection);
}

int ZEVApplicationServer::isThisYourPing(const ZEVPingRequest* ping) const {
    // The PING's 64-bit id against the 32-bit one: an id of 2^32 or more is never ours.
    return ping && ping->getProcessId() == static_cast<long long>(processId) && status == Running ? 1 : 0;
}

int ZEVApplicationServer::foundProfiler(ZEVSocketConnection* connection, const ZEVPingRequest* ping) {
    ZEV_ENTRY("ZEVApplicationServer::foundProfiler", ZEV_PUBLIC);
    // The admission let go of the agent lock before this: the status pass may have given
    // the server another process, or stopped it, since the PING was claimed. Asked again
    // under profilerLock, which a change of process takes to drop the connection.
    if (excluded || !connection || (ping && !isThisYourPing(ping))) ZEV_RETURN(0);
    // The server's own process has connected anew, so the connection it replaces is done
    // with: an exchange blocked on it (a poll its collector stopped answering holds
    // profilerLock until its time limit) is cut now rather than waited for.
    cutBlockedExchange();
    ZEVLockHold hold(profilerLock, ZEVExclusive);
    if (ping && !isThisYourPing(ping)) ZEV_RETURN(0);
    if (profilerConnection.load()) shutdownSocket();
    // Until the first poll of this collector, requests find none of its data: that says
    // nothing about the collector yet (decided again below, once its collections are set).
    setAwaitingFirstPoll(true);
    // A collector that stops reading must not hold a sender longer than a reader waits.
    connection->setSendTimeout(socketReceiveTimeout);
    connection->setConnectionName(getResourceName());
    holdConnection(connection);
    // Asked only now that the connection is stored: a session that ends from here on finds
    // it and cuts it, and one that ended before is seen here.
    if (collectorSessionEnded) {
        {
            std::lock_guard<std::mutex> handBack(connectionRelease());
            holdConnection(nullptr);
        }
        setAwaitingFirstPoll(false);
        ZEV_RETURN(0);
    }
    const ZEV_Log* log = agentLog();
    const char* function = "ZEVApplicationServer::foundProfiler";
    if (log) log->LogError(__FILE__, function, __LINE__, 12, getResourceName());
    // What was said of its collectors before it came no longer stands.
    getDataUnavailableNotices().collectorAdmitted(processId);
    // The new collector numbers its abbreviations afresh.
    if (abbreviationTable) abbreviationTable->clearAndDestroy();

    lock(ZEVShared);
    long long mask = profilerCollectionMask;
    release(ZEVShared);
    if (mask != 0) {
        unsigned rc = startProfilerCollection();
        if (rc != 0) {
            lock(ZEVExclusive);
            profilerCollectionMask = 0;
            release(ZEVExclusive);
            if (endingConnectionHere())
                ZEV_TRACE_FLOW("Profiler data collection of application server %s not restarted: the agent "
                               "closes the connection", getResourceName());
            else if (log)
                log->LogError(__FILE__, function, __LINE__, 24, getResourceName(), ZEVReturnCode::getDescription(rc));
        }
    }
    // Each replay runs whatever the one before it answered; the lock analysis reports nothing.
    struct Replay {
        unsigned (ZEVApplicationServerBase::*start)();
        int message;
    };
    static const Replay Replays[] = {{&ZEVApplicationServerBase::startDefaultWorkloadCollection, 64},
                                     {&ZEVApplicationServerBase::startDefaultHeapCollection, 86},
                                     {&ZEVApplicationServerBase::startDefaultGCCollection, 121},
                                     {&ZEVApplicationServerBase::startDefaultLockCollection, 0}};
    for (const Replay& replay : Replays) {
        // A connection the agent is closing (its stop, a stop asked for) has nothing to start.
        if (endingConnectionHere()) break;
        unsigned rc = (this->*replay.start)();
        if (rc != 0 && replay.message != 0 && log && !endingConnectionHere())
            log->LogError(__FILE__, function, __LINE__, replay.message, getResourceName(),
                          ZEVReturnCode::getDescription(rc));
    }
    // With nothing to collect, or no background polls, no poll comes: what requests find is
    // all there is.
    lock(ZEVShared);
    bool polledInBackground = profilerSampleInterval != 0;
    release(ZEVShared);
    setAwaitingFirstPoll(polledInBackground && collectingAnyProfilerData());
    ZEV_RETURN(1);
}

void ZEVApplicationServer::shutdownSocket() {
    ZEV_ENTRY("ZEVApplicationServer::shutdownSocket", ZEV_PUBLIC);
    ZEVLockHold hold(profilerLock, ZEVExclusive);
    {
        std::lock_guard<std::mutex> handBack(connectionRelease());
        ZEVSocketConnection* connection = holdConnection(nullptr);
        if (!connection) return;
        if (ZEVProfilerSocketMonitor* monitor = ZEVProfilerSocketMonitor::getMonitor()) monitor->deleteSocket(connection);
    }
    setAwaitingFirstPoll(false);
    // Closed by the agent's own shut-down or a stop it was asked for, the connection is no news.
    if (endingConnectionHere())
        ZEV_TRACE_FLOW("The data collector connection of application server %s is closed by the agent",
                       getResourceName());
    else if (const ZEV_Log* log = agentLog())
        log->LogError(__FILE__, "ZEVApplicationServer::shutdownSocket", __LINE__, 16, getResourceName());
}

void ZEVApplicationServer::socketError(const ZEVReturnCode& rc) {
    ZEV_ENTRY("ZEVApplicationServer::socketError", ZEV_PUBLIC);
    // The agent ending the connection itself breaks the exchange under way: expected, traced.
    if (endingConnectionHere())
        ZEV_TRACE_FLOW("Communication with the data collector of application server %s ended as the agent "
                       "closes it: %s", getResourceName(), rc.getDescription());
    else if (const ZEV_Log* log = agentLog())
        log->LogError(__FILE__, "ZEVApplicationServer::socketError", __LINE__, 15, rc.getDescription(),
                      getResourceName());
    shutdownSocket();
    stopProfilerCollection();
}

// One request and its response, under the connection's lock; every failure but a refusal
// drops the connection.
unsigned ZEVApplicationServer::sendInitProfilerCollectionRequest(const ZEVInitiateCollectionRequest& request,
                                                                 long long* data) {
    return sendProfilerCollectionRequest(request, data, nullptr);
}

unsigned ZEVApplicationServer::sendProfilerCollectionRequest(const ZEVRequest& request, long long* data,
                                                             RWCString* text) {
    ZEV_ENTRY("ZEVApplicationServer::sendProfilerCollectionRequest", ZEV_PUBLIC);
    ZEVLockHold hold(profilerLock, ZEVExclusive);
    unsigned rc = sendRequestToProfiler(profilerConnection.load(), request, socketReceiveTimeout, ResponseExpected,
                                        data, text);
    if (rc != 0 && rc != Refused) socketError(ZEVReturnCode(rc));
    ZEV_RETURN(rc);
}

unsigned ZEVApplicationServer::stopProfilerCollection() {
    ZEV_ENTRY("ZEVApplicationServer::stopProfilerCollection", ZEV_PUBLIC);
    lock(ZEVExclusive);
    if (!profilerDataFlag) {
        release(ZEVExclusive);
        ZEV_RETURN(0u);
    }
    profilerDataFlag = 0;
    release(ZEVExclusive);
    unsigned refusal = 0;
    long long code = 0;
    RWCString text;
    {
        ZEVLockHold hold(profilerLock, ZEVExclusive);
        if (ZEVSocketConnection* connection = profilerConnection.load()) {
            ZEVStopCollectionRequest request;
            unsigned rc = sendRequestToProfiler(connection, request, stopAnswerTimeout(), ResponseExpected, &code,
                                                &text);
            if (rc == Refused) {
                // The collector goes on collecting, so the agent goes on polling it and keeps
                // its samples. Set back before the connection is free for another exchange.
                lock(ZEVExclusive);
                profilerDataFlag = 1;
                release(ZEVExclusive);
                // A refusal that names no code of its own stays a refusal: it must never read as 0.
                refusal = code != 0 ? static_cast<unsigned>(code) : rc;
            } else if (rc != 0) {
                socketError(ZEVReturnCode(rc));
            }
        }
    }
    if (refusal != 0) {
        const std::string what = "the stop of its profiler data collection was refused with code " +
                                 std::to_string(refusal);
        std::string cause = ZEVReturnCode::getDescription(refusal);
        if (!text.isNull()) cause += ": " + std::string(text.data(), text.length());
        ZEV_REQUEST_FAILURE("ZEVApplicationServer::stopProfilerCollection", 94, getResourceName(), what.c_str(),
                            cause.c_str());
        ZEV_RETURN(refusal);
    }
    // No profiler data comes any more: a request that finds none has its reason.
    setAwaitingFirstPoll(false);
    if (const ZEV_Log* log = agentLog())
        log->LogError(__FILE__, "ZEVApplicationServer::stopProfilerCollection", __LINE__, 14, getResourceName());
    markResourceAnchorsLogicallyDeleted(ZEVSample::ProfilerDataSource);
    ZEV_RETURN(0u);
}

unsigned ZEVApplicationServer::modifyProfilerCollection(unsigned mask, const char* classes,
                                                        const char* ignoredMethods) {
    ZEV_ENTRY("ZEVApplicationServer::modifyProfilerCollection", ZEV_PUBLIC);
    if (!profilerDataFlag) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr));
    lock(ZEVExclusive);
    profilerCollectionMask = static_cast<long long>(mask);
    if (classes) profilerClasses = classes;
    if (ignoredMethods) profilerIgnoreMethods = ignoredMethods;
    ZEVInitiateCollectionRequest request(profilerCollectionMask, static_cast<unsigned>(profilerCpuSampleInterval),
                                         profilerClasses.data(), profilerIgnoreMethods.data(),
                                         static_cast<unsigned>(profilerSampleInterval));
    release(ZEVExclusive);
    ZEVLockHold hold(profilerLock, ZEVExclusive);
    unsigned rc = sendRequestToProfiler(profilerConnection.load(), request, socketReceiveTimeout, ResponseExpected,
                                        nullptr, nullptr);
    if (rc != 0 && rc != Refused) {
        socketError(ZEVReturnCode(rc));
    } else if (rc == 0) {
        if (const ZEV_Log* log = agentLog())
            log->LogError(__FILE__, "ZEVApplicationServer::modifyProfilerCollection", __LINE__, 29, getResourceName());
        wakeupBackgroundProfilerMonitor();
    }
    ZEV_RETURN(rc);
}

unsigned ZEVApplicationServer::obtainSamplesFromProfiler(ZEVPollRequest& request, const ZEVResourceAnchor* query) {
    ZEV_ENTRY("ZEVApplicationServer::obtainSamplesFromProfiler", ZEV_PUBLIC);
    RWOrdered samples;
    ZEVLockHold hold(profilerLock, ZEVExclusive);
    // A status change noted and not yet carried out waits for the connection: a poll begun now
    // would bring samples of a process that stopped or was replaced, and keep the change (and
    // the collector's stop request) waiting behind it.
    if (statusChangeNoted.load() != 0) {
        ZEV_TRACE_FLOW("No poll of application server %s: a status change waits for its collector connection",
                       getResourceName());
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr));
    }
    // Never 0 once a poll was made: 0 means "any interval" to the retirement.
    if (++profilerIntervalId == 0) profilerIntervalId = 1;
    const unsigned intervalId = profilerIntervalId;
    // The samples are filed in batches as they arrive, under profilerLock (serverLock is
    // taken inside it), so that a poll of any size holds one batch of them unfiled. The
    // poll's end (its last batch, the marking and the give-way in the collector's budget) is
    // under profilerLock too: another poll of this server, whose anchors share that budget,
    // must not file between them. The filing goes after the lock, when it gives memory back.
    ZEVPollFiling filing(*this, intervalId);
    unsigned rc = 0;
    if (ZEVSocketConnection* connection = profilerConnection.load())
        rc = collectDataFromProfilerSocket(connection, request, samples, &filing);
    // The poll kept moving past the bound a status change waits for it: it timed out, as one past
    // its own time limit does.
    if (rc != 0 && cutPastChangesPatience.load()) rc = ZEVReturnCode::TheSocketRequestTimed;
    if (rc != 0) {
        socketError(ZEVReturnCode(rc));
        hold.release();
        // The batches filed before the failure stay; what came after the last one is not
        // filed, and no anchor is retired for a poll cut short.
        samples.clearAndDestroy();
        ZEV_RETURN(rc);
    }
    filing.finish(samples);

    ZEVSample::_SampleType type = query ? query->getSampleType() : ZEVSample::FullPollQuerySampleType;
    if (type == ZEVSample::FullPollQuerySampleType) {
        for (ZEVSample::_DataSource source : FullPollSources) removeObsoleteResourceAnchors(source, intervalId);
    } else {
        ZEVSample::_DataSource source = ZEVSample::getDataSource(type);
        if (source == ZEVSample::WorkloadAnalysisDataSource || source == ZEVSample::GarbageCollectionDataSource ||
            source == ZEVSample::LockAnalysisDataSource)
            removeObsoleteResourceAnchors(source, intervalId);
        else
            removeObsoleteResourceAnchors(query, intervalId);
    }
    finishPoll(ResourceAnchorTable::CollectorBudget);
    hold.release();
    ZEV_RETURN(0u);
}

// Each flag change makes the profiler monitor re-read what it has to poll.
void ZEVApplicationServer::startedCollectingProfilerData(int flag) {
    profilerDataFlag = flag;
    collectionSwitched(ZEVSample::ProfilerDataSource, flag);
}

void ZEVApplicationServer::startedCollectingWorkloadData(int flag) {
    workloadDataFlag = flag;
    collectionSwitched(ZEVSample::WorkloadAnalysisDataSource, flag);
}

void ZEVApplicationServer::startedCollectingGCData(int flag) {
    gcDataFlag = flag;
    collectionSwitched(ZEVSample::GarbageCollectionDataSource, flag);
}

void ZEVApplicationServer::startedCollectingHeapData(int flag) {
    heapDataFlag = flag;
    collectionSwitched(ZEVSample::HeapAnalysisDataSource, flag);
}

void ZEVApplicationServer::startedCollectingLockAnalysisData(int flag) {
    lockAnalysisDataFlag = flag;
    collectionSwitched(ZEVSample::LockAnalysisDataSource, flag);
}

RWCString ZEVApplicationServer::lookupAbbreviatedString(const char* abbreviation, int) const {
    ZEV_ENTRY("ZEVApplicationServer::lookupAbbreviatedString", ZEV_PUBLIC);
    RWCString full;
    // A copy taken under the table's lock: a new connection may empty the table meanwhile.
    if (abbreviationTable && abbreviation && abbreviationTable->getFullStringForAbbreviation(abbreviation, full))
        return full;
    ZEV_TRACE_DETAIL("Unable to find abbreviated string for %s in AppServer %s", abbreviation ? abbreviation : "",
                     getResourceName());
    return RWCString(abbreviation);
}

void ZEVApplicationServer::saveStringAbbreviationSample(const ZEVStringAbbreviationSample& sample) {
    if (abbreviationTable) abbreviationTable->createAbbreviation(sample);
}

void ZEVApplicationServerBase::logRequestFailure(const char* file, const char* function, int line, int number,
                                                 ...) const {
    ZEV_ENTRY("ZEVApplicationServerBase::logRequestFailure", ZEV_PRIVATE);
    if (endingConnectionHere()) {
        ZEV_TRACE_FLOW("Message %d of application server %s not logged: the agent closes the collector's connection",
                       number, getResourceName());
        return;
    }
    va_list args;
    va_start(args, number);
    ZEVLogNumberedMessageList(1, file, function, line, number, args);
    va_end(args);
}
