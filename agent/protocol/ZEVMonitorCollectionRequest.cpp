/*
 * Builds the lock-analysis request, with two 32-bit members: the level and the minimum cost.
 */
#include "agent/protocol/ZEVMonitorCollectionRequest.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVMonitorCollectionRequest::LevelKey, ZEVRequest::Int32},
    {ZEVMonitorCollectionRequest::MinimumCostKey, ZEVRequest::Int32},
};

// The class has no default constructor, so the factory builds a request with level 0 and minimum
// cost 0.
ZEVRequest* create() { return new ZEVMonitorCollectionRequest(0, 0); }

}  // namespace

const ZEVRequest::Layout ZEVMonitorCollectionRequest::ClassLayout = {ZEVRequest::MonitorCollection, Keys, static_cast<int>(std::size(Keys)), create};

ZEVMonitorCollectionRequest::ZEVMonitorCollectionRequest(int level, int minimumCost) : ZEVRequest(ClassLayout) {
    setMember(LevelKey, level);
    setMember(MinimumCostKey, minimumCost);
}
