// The base class's answers to what only a server with a data collector does: its profiler
// connection, its collections and their commands, the string abbreviations, roll-up and
// messages of its samples, and PMI support. The server variants (ZEVApplicationServer and the
// classes built on it) replace these. A server of the base class alone connects to no data
// collector, collects nothing, supports no PMI and answers every collection command with 0.
#include "agent/appserver/ZEVApplicationServerBase.h"

unsigned ZEVApplicationServerBase::stopProfilerCollection() { return 0; }
void ZEVApplicationServerBase::shutdownSocket() {}
// The poll request and the anchor are left as they came, so a poll through this server files no
// profiler samples.
unsigned ZEVApplicationServerBase::obtainSamplesFromProfiler(ZEVPollRequest&, const ZEVResourceAnchor*) { return 0; }
// The suffix here and the affinity below are string literals with static storage, so callers must
// not free them and may keep the pointer.
const char* ZEVApplicationServerBase::getSubnodeNameSuffix() const { return ""; }
const char* ZEVApplicationServerBase::getSubnodeAffinity() const { return ""; }
// The long long out parameter is never written, so a caller reading it afterwards sees the value
// it held before the call.
unsigned ZEVApplicationServerBase::sendInitProfilerCollectionRequest(const ZEVInitiateCollectionRequest&, long long*) {
    return 0;
}
// Neither out parameter, the long long nor the RWCString, is written here, so both keep what the
// caller put in them.
unsigned ZEVApplicationServerBase::sendProfilerCollectionRequest(const ZEVRequest&, long long*, RWCString*) {
    return 0;
}
// The flag passed in is ignored, so collectingProfilerData and collectingWorkloadData still answer
// 0 after a start is reported.
void ZEVApplicationServerBase::startedCollectingProfilerData(int) {}
void ZEVApplicationServerBase::startedCollectingWorkloadData(int) {}
// The abbreviation comes back unchanged as the full text and the int is unused; since
// saveStringAbbreviationSample keeps nothing, "x1" looks up as "x1".
RWCString ZEVApplicationServerBase::lookupAbbreviatedString(const char* abbreviation, int) const {
    return RWCString(abbreviation);
}
void ZEVApplicationServerBase::saveStringAbbreviationSample(const ZEVStringAbbreviationSample&) {}
int ZEVApplicationServerBase::collectingGCData() const { return 0; }
void ZEVApplicationServerBase::startedCollectingGCData(int) {}
int ZEVApplicationServerBase::collectingHeapData() const { return 0; }
int ZEVApplicationServerBase::collectingLockAnalysisData() const { return 0; }
int ZEVApplicationServerBase::collectingPMIData() const { return 0; }
int ZEVApplicationServerBase::collectingSMFData() const { return 0; }
int ZEVApplicationServerBase::collectingSMAPIData() const { return 0; }
int ZEVApplicationServerBase::collectingLogData() const { return 0; }
void ZEVApplicationServerBase::startedCollectingHeapData(int) {}
void ZEVApplicationServerBase::startedCollectingLockAnalysisData(int) {}
void ZEVApplicationServerBase::processMessageSample(const ZEVMessageSample&) const {}
void ZEVApplicationServerBase::rollupTo(ZEVAppServerSample*) {}
int ZEVApplicationServerBase::collectingWorkloadData() const { return 0; }
// No profiler is taken as found, and with isThisYourPing answering 0 no ping is ever taken as this
// server's.
int ZEVApplicationServerBase::foundProfiler(ZEVSocketConnection*, const ZEVPingRequest*) { return 0; }
// None of the four arguments is looked at, so the GC data goes nowhere.
unsigned ZEVApplicationServerBase::processGCCollectData(int, unsigned, int, unsigned) { return 0; }
int ZEVApplicationServerBase::isConnectedWithProfiler() const { return 0; }
// The identity follows isConnectedWithProfiler: 1 while connected, 0 otherwise, so with this
// class's own answer of 0 it is 0.
unsigned long long ZEVApplicationServerBase::getProfilerConnectionIdentity() const {
    return isConnectedWithProfiler() ? 1 : 0;
}
int ZEVApplicationServerBase::isThisYourPing(const ZEVPingRequest*) const { return 0; }
unsigned ZEVApplicationServerBase::handleWADetailedTraceCommand(ZEVWADetailedTrace::_TraceRequestType, const char*) {
    return 0;
}
unsigned ZEVApplicationServerBase::handleCollectHeapDataCommand(const char*, const char*, int) { return 0; }
unsigned ZEVApplicationServerBase::handleCollectMonitorAccessCommand(int, int, int) { return 0; }
int ZEVApplicationServerBase::collectingProfilerData() const { return 0; }
void ZEVApplicationServerBase::addEnvVariableFromSample(ZEVSample*) {}
void ZEVApplicationServerBase::processEnvVariablesFromSample() {}
void ZEVApplicationServerBase::processPingFromWAS(ZEVPingRequest*) {}
// The threshold is neither range-checked nor stored, so any value, zero included, gets 0.
unsigned ZEVApplicationServerBase::handleSetInflightThreshold(unsigned) { return 0; }
unsigned ZEVApplicationServerBase::handleSetCapturePercent(int, int) { return 0; }
unsigned ZEVApplicationServerBase::handleRefreshInstrumentationRequest(const char*, const char*) { return 0; }
unsigned ZEVApplicationServerBase::setupProfiler(int, int, const char*) { return 0; }
int ZEVApplicationServerBase::isPMISupported() { return 0; }
// Nothing is held that could be cut, so this returns at once.
void ZEVApplicationServerBase::cutBlockedExchange() {}
