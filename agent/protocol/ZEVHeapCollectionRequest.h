// Starts or stops a heap analysis (request type 13) for a list of classes (key 675; empty
// stops it) at a collection level (674).
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVHeapCollectionRequest : public ZEVRequest {
public:
    enum _HeapCollectionLevel : int { NoLevel = 0, None = 1, Low = 2, Medium = 3, High = 4 };
    static const int LevelKey = 674;
    static const int ClassesKey = 675;
    static const Layout ClassLayout;

    // No classes and no level (0).
    ZEVHeapCollectionRequest();
    // A null text is left empty.
    ZEVHeapCollectionRequest(const char* classes, _HeapCollectionLevel level);
    ZEVHeapCollectionRequest(const ZEVHeapCollectionRequest& other) = default;
    ZEVHeapCollectionRequest& operator=(const ZEVHeapCollectionRequest& other) = default;
};
