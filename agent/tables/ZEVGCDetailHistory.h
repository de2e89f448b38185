// What the two verbose-GC detail tables (ZEVGCAFB, ZEVGCCYC) share: the extended filter of
// a history request without PARMA, every historical sample ascending by the table's number
// key, with new-sample flag 0 so a server that keeps no background collection of the type
// takes a fresh sample first. The caller (the sampling road) owns and deletes the filter.
#pragma once

#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVExtendedFilter.h"

namespace zevgcdetail {

constexpr unsigned EveryHistoricalSample = 9999999;

template <unsigned SortKey>
ZEVAgent::ExtendedFilter* ascendingHistory() {
    return new ZEVAgent::ExtendedFilter(EveryHistoricalSample, ZEVAgent::ExtendedFilter::Ascending,
                                        ZEVAgent::GetNewSampleAllowed, SortKey,
                                        ZEVAgent::ExtendedFilter::SortByValue);
}

}  // namespace zevgcdetail
