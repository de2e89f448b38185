/*
 * Builds the detailed workload-analysis trace request from a key table of a signed 32-bit request
 * type and a detail text. The constructor sets only the type.
 */
#include "agent/protocol/ZEVWADetailedTrace.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVWADetailedTrace::TraceRequestTypeKey, ZEVRequest::Int32},
    {ZEVWADetailedTrace::DetailKey, ZEVRequest::Text},
};

ZEVRequest* create() { return new ZEVWADetailedTrace(ZEVWADetailedTrace::StartWATrace); }

}  // namespace

const ZEVRequest::Layout ZEVWADetailedTrace::ClassLayout = {ZEVRequest::WADetailedTrace, Keys, static_cast<int>(std::size(Keys)), create};

ZEVWADetailedTrace::ZEVWADetailedTrace(_TraceRequestType type) : ZEVRequest(ClassLayout) {
    setMember(TraceRequestTypeKey, type);
}
