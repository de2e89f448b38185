/*
 * Builds the workload-collection request. ClassLayout ties its request type to the key table below
 * and to a factory of default instances, and the second constructor fills all four members from
 * its arguments.
 */
#include "agent/protocol/ZEVCollectWorkload.h"

#include <iterator>

namespace {

// One entry per member with its wire type: collect-all-calls and depth as 32-bit numbers, class
// types and class names as text.
const ZEVRequest::KeySpec Keys[] = {
    {ZEVCollectWorkload::CollectAllCallsKey, ZEVRequest::Int32},
    {ZEVCollectWorkload::MaxDepthKey, ZEVRequest::Int32},
    {ZEVCollectWorkload::ClassTypesKey, ZEVRequest::Text},
    {ZEVCollectWorkload::ClassNamesKey, ZEVRequest::Text},
};

// Factory named in ClassLayout; it gives the default request of empty texts, not all calls and
// depth 0.
ZEVRequest* create() { return new ZEVCollectWorkload(); }

}  // namespace

const ZEVRequest::Layout ZEVCollectWorkload::ClassLayout = {ZEVRequest::CollectWorkload, Keys, static_cast<int>(std::size(Keys)), create};

ZEVCollectWorkload::ZEVCollectWorkload() : ZEVRequest(ClassLayout) {}

// The texts are set first, then the numbers; the enum goes in as its int value, so AllCalls is
// stored as 1.
ZEVCollectWorkload::ZEVCollectWorkload(const char* classTypes, const char* classNames, _CollectAllCalls allCalls, int maxDepth) : ZEVRequest(ClassLayout) {
    setText(ClassTypesKey, classTypes);
    setText(ClassNamesKey, classNames);
    setMember(CollectAllCallsKey, allCalls);
    setMember(MaxDepthKey, maxDepth);
}
