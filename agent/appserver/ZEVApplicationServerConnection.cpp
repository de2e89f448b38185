// The server's side of its in-JVM data collector's connection: recognising its PING,
// taking the connection over, the serialised exchanges, polls, transport errors, the
// collection flags and the collector's string abbreviations.
#include "agent/appserver/ZEVApplicationServer.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVSASCN");

void ZEVApplicationServer::cutBlockedExchange() {}

int ZEVApplicationServer::isThisYourPing(const ZEVPingRequest* ping) const {
    return ZEVApplicationServerBase::isThisYourPing(ping);
}

int ZEVApplicationServer::foundProfiler(ZEVSocketConnection* connection, const ZEVPingRequest* ping) {
    return ZEVApplicationServerBase::foundProfiler(connection, ping);
}

void ZEVApplicationServer::shutdownSocket() { ZEVApplicationServerBase::shutdownSocket(); }

void ZEVApplicationServer::socketError(const ZEVReturnCode&) {
    shutdownSocket();
    stopProfilerCollection();
}

unsigned ZEVApplicationServer::sendInitProfilerCollectionRequest(const ZEVInitiateCollectionRequest& request,
                                                                 long long* data) {
    return ZEVApplicationServerBase::sendInitProfilerCollectionRequest(request, data);
}

unsigned ZEVApplicationServer::sendProfilerCollectionRequest(const ZEVRequest& request, long long* data,
                                                             RWCString* text) {
    return ZEVApplicationServerBase::sendProfilerCollectionRequest(request, data, text);
}

void ZEVApplicationServer::stopProfilerCollection() { ZEVApplicationServerBase::stopProfilerCollection(); }

unsigned ZEVApplicationServer::modifyProfilerCollection(unsigned mask, const char* classes,
                                                        const char* ignoredMethods) {
    return ZEVApplicationServerBase::modifyProfilerCollection(static_cast<long long>(mask), classes,
                                                              ignoredMethods);
}

unsigned ZEVApplicationServer::obtainSamplesFromProfiler(ZEVPollRequest& request, const ZEVResourceAnchor* query) {
    return ZEVApplicationServerBase::obtainSamplesFromProfiler(request, query);
}

// Each flag change makes the profiler monitor re-read what it has to poll.
void ZEVApplicationServer::startedCollectingProfilerData(int flag) {
    profilerDataFlag = flag;
    wakeupBackgroundProfilerMonitor();
}

void ZEVApplicationServer::startedCollectingWorkloadData(int flag) {
    workloadDataFlag = flag;
    wakeupBackgroundProfilerMonitor();
}

void ZEVApplicationServer::startedCollectingGCData(int flag) {
    gcDataFlag = flag;
    wakeupBackgroundProfilerMonitor();
}

void ZEVApplicationServer::startedCollectingHeapData(int flag) {
    heapDataFlag = flag;
    wakeupBackgroundProfilerMonitor();
}

void ZEVApplicationServer::startedCollectingLockAnalysisData(int flag) {
    lockAnalysisDataFlag = flag;
    wakeupBackgroundProfilerMonitor();
}

const char* ZEVApplicationServer::lookupAbbreviatedString(const char* abbreviation, int pid) const {
    return ZEVApplicationServerBase::lookupAbbreviatedString(abbreviation, pid);
}

void ZEVApplicationServer::saveStringAbbreviationSample(const ZEVStringAbbreviationSample& sample) {
    ZEVApplicationServerBase::saveStringAbbreviationSample(sample);
}
