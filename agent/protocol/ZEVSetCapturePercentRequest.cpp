/*
 * Builds the set-capture-percent request from a key table of two signed 32-bit percentages and a
 * layout binding it to its request type.
 */
#include "agent/protocol/ZEVSetCapturePercentRequest.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVSetCapturePercentRequest::WorkloadPercentKey, ZEVRequest::Int32},
    {ZEVSetCapturePercentRequest::HeapPercentKey, ZEVRequest::Int32},
};

// The factory's request holds 0 for both, the value that means a percentage not set.
ZEVRequest* create() { return new ZEVSetCapturePercentRequest(0, 0); }

}  // namespace

const ZEVRequest::Layout ZEVSetCapturePercentRequest::ClassLayout = {ZEVRequest::SetCapturePercent, Keys, static_cast<int>(std::size(Keys)), create};

ZEVSetCapturePercentRequest::ZEVSetCapturePercentRequest(int workloadPercent, int heapPercent) : ZEVRequest(ClassLayout) {
    setMember(WorkloadPercentKey, workloadPercent);
    setMember(HeapPercentKey, heapPercent);
}
