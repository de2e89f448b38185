/*
 * Wires the collector protocol into the agent's start-up. One table of request class layouts
 * drives both halves of record decoding: registerProtocol registers each listed type with the
 * incoming-record dispatch, and createRequest serves every one of them by scanning that table for
 * the received type. The listener creator reads the current configuration and the installed
 * admission only when the task table asks it for a listener. setAgentAdmission must therefore run
 * before the tasks start for the listener to see it.
 */
#include "agent/protocol/ZEVProtocol.h"

#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/config/ZEVConfigSource.h"
#include "agent/runtime/ZEVAgentTasks.h"

#include "agent/protocol/ZEVCollectGCData.h"
#include "agent/protocol/ZEVCollectWorkload.h"
#include "agent/protocol/ZEVDumpJVMRequest.h"
#include "agent/protocol/ZEVHeapCollectionRequest.h"
#include "agent/protocol/ZEVInitiateCollectionRequest.h"
#include "agent/protocol/ZEVKillThreadRequest.h"
#include "agent/protocol/ZEVPingRequest.h"
#include "agent/protocol/ZEVPollRequest.h"
#include "agent/protocol/ZEVProfilerSocketMonitor.h"
#include "agent/protocol/ZEVRefreshInstrumentationRequest.h"
#include "agent/protocol/ZEVResponse.h"
#include "agent/protocol/ZEVSetExceptionWorkload.h"
#include "agent/protocol/ZEVStartTrace.h"
#include "agent/protocol/ZEVStopCollectionRequest.h"
#include "agent/protocol/ZEVStopTrace.h"
#include "agent/protocol/ZEVWADetailedTrace.h"
#include "agent/records/ZEVRecordCreators.h"

#include <atomic>

namespace {

// The classes a received request record may be.
const ZEVRequest::Layout* const DecodedClasses[] = {
    &ZEVPingRequest::ClassLayout,
    &ZEVPollRequest::ClassLayout,
    &ZEVInitiateCollectionRequest::ClassLayout,
    &ZEVStopCollectionRequest::ClassLayout,
    &ZEVResponse::ClassLayout,
    &ZEVKillThreadRequest::ClassLayout,
    &ZEVDumpJVMRequest::ClassLayout,
    &ZEVCollectWorkload::ClassLayout,
    &ZEVStartTrace::ClassLayout,
    &ZEVStopTrace::ClassLayout,
    &ZEVSetExceptionWorkload::ClassLayout,
    &ZEVWADetailedTrace::ClassLayout,
    &ZEVHeapCollectionRequest::ClassLayout,
    &ZEVCollectGCData::ClassLayout,
    &ZEVRefreshInstrumentationRequest::ClassLayout,
};

// A linear scan of the table; a type with no row answers null, though only types taken from the
// table are registered with this creator.
ZEVTransportableData* createRequest(unsigned long type) {
    for (const ZEVRequest::Layout* layout : DecodedClasses)
        if (static_cast<unsigned long>(layout->type) == type) return layout->create();
    return nullptr;
}

// Read once, when a listener is made, so replacing it later does not reach a listener that already
// exists.
std::atomic<ZEVCollectorAdmission*> agentAdmission{nullptr};

// The agent's listener: the port comes from the start-up, the first-record period from the
// agent's socket receive timeout, the admission from the agent (setAgentAdmission).
ZEVAsynchronousTask* createAgentListener(int port) {
    ZEVConfigSource* source = ZEVConfigSource::current();
    // With no configuration source or no parameters, the first-frame period passed on is 0.
    ZEVAgentConfigParms* parms = source ? source->getConfigParms() : nullptr;
    return ZEVProtocol::createListener(port, parms ? parms->getSocketReceiveTimeout() : 0,
                                       agentAdmission.load(std::memory_order_acquire));
}

}  // namespace

ZEVCollectorAdmission* ZEVProtocol::setAgentAdmission(ZEVCollectorAdmission* admission) {
    // The exchange hands back the previous admission in the same atomic step, so two callers never
    // both receive the same replaced one.
    return agentAdmission.exchange(admission, std::memory_order_acq_rel);
}

void ZEVProtocol::registerProtocol() {
    // Every listed class shares the same creator, since createRequest looks up the layout again by
    // type.
    for (const ZEVRequest::Layout* layout : DecodedClasses)
        ZEVRecordCreators::registerRequestCreator(static_cast<unsigned long>(layout->type), createRequest);
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::ProfilerSocketMonitor, createAgentListener);
}

ZEVProfilerSocketMonitor* ZEVProtocol::createListener(int collectorSessionPort, int socketReceiveTimeout,
                                                      ZEVCollectorAdmission* admission) {
    // Any value outside 1 to 65535 falls back to the default: 0, -1 and 70000 all become 65535,
    // while 8080 stays 8080.
    unsigned short port = collectorSessionPort > 0 && collectorSessionPort <= 65535
                              ? static_cast<unsigned short>(collectorSessionPort)
                              : DefaultCollectorSessionPort;
    ZEVProfilerSocketMonitor* listener = new ZEVProfilerSocketMonitor(port, admission);
    if (listener) {
        ZEVProfilerSocketMonitor::Timing timing;
        // Only the first-frame period comes from the caller; the bind and accept periods, the
        // pauses and maxWaiting keep Timing's defaults.
        timing.firstFrameSeconds = socketReceiveTimeout;
        listener->setTiming(timing);
    }
    return listener;
}
