// Starts, changes or stops the collection of workload data (request type 8): collect all
// calls (key 652), maximum depth (654), class types (650; empty stops the collection) and class
// names (651).
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVCollectWorkload : public ZEVRequest {
public:
    enum _CollectAllCalls : int { NotAllCalls = 0, AllCalls = 1 };
    static const int CollectAllCallsKey = 652;
    static const int MaxDepthKey = 654;
    static const int ClassTypesKey = 650;
    static const int ClassNamesKey = 651;
    static const Layout ClassLayout;

    // Empty texts, not all calls, depth 0.
    ZEVCollectWorkload();
    // A null text is left empty.
    ZEVCollectWorkload(const char* classTypes, const char* classNames, _CollectAllCalls allCalls, int maxDepth);
    ZEVCollectWorkload(const ZEVCollectWorkload& other) = default;
    ZEVCollectWorkload& operator=(const ZEVCollectWorkload& other) = default;
};
