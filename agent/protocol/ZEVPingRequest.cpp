/*
 * Builds the PING request. The key table lists every key a PING may carry with its wire type, and
 * ClassLayout binds it to the Ping type and a default factory.
 */
#include "agent/protocol/ZEVPingRequest.h"

#include <iterator>

namespace {

// Keys 3 and 22 are Memberless. The keys without named constants are kept with the types shown but
// are never read by the agent.
const ZEVRequest::KeySpec Keys[] = {
    {3, ZEVRequest::Memberless},
    {ZEVPingRequest::ProcessIdKey, ZEVRequest::Int64},
    {22, ZEVRequest::Memberless},
    {ZEVPingRequest::ProfilerBuildLevelKey, ZEVRequest::Int64},
    {ZEVPingRequest::WorkloadAnalysisBuildLevelKey, ZEVRequest::Int64},
    {27, ZEVRequest::Int32},
    {ZEVPingRequest::PingSourceKey, ZEVRequest::Int32},
    {1341, ZEVRequest::Int32},
    {655, ZEVRequest::Text},
    {657, ZEVRequest::Text},
    {26, ZEVRequest::Text},
    {29, ZEVRequest::Text},
    {850, ZEVRequest::Text},
    {31, ZEVRequest::Text},
};

ZEVRequest* create() { return new ZEVPingRequest(); }

}  // namespace

const ZEVRequest::Layout ZEVPingRequest::ClassLayout = {ZEVRequest::Ping, Keys, static_cast<int>(std::size(Keys)), create};

ZEVPingRequest::ZEVPingRequest() : ZEVRequest(ClassLayout) {}

// The int process id goes into a 64-bit member with its sign, so -1 is read back as -1.
ZEVPingRequest::ZEVPingRequest(int processId) : ZEVRequest(ClassLayout) { setMember(ProcessIdKey, processId); }
