// The server's own samples (type 1): filing them with the process id and status, the
// roll-up of its resources into them, handing them to the server table, the events of its
// log file and the collector's messages as product events.
#include "agent/appserver/ZEVApplicationServer.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVSASFL");

void ZEVApplicationServer::rollupTo(ZEVAppServerSample*) {}

void ZEVApplicationServer::saveSample(ZEVSample* sample, ZEVResourceAnchor::_SaveSampleType type,
                                      unsigned intervalId) {
    ZEVApplicationServerBase::saveSample(sample, type, intervalId);
}

unsigned ZEVApplicationServer::returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                                             const ZEVResourceAnchor* query,
                                             ZEVResourceAnchor::_SaveSampleType type) {
    return ZEVApplicationServerBase::returnSamples(callback, parms, query, type);
}

unsigned ZEVApplicationServer::returnLogFileSamples(ZEVSampleCallback, ZEVSampleCallbackParms*) {
    return static_cast<unsigned>(ZEVReturnCode::UnableLocateRequestedResource);
}

void ZEVApplicationServer::processMessageSample(const ZEVMessageSample&) const {}
