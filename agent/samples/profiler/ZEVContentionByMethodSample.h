// Lock contention in one method between two workloads (sample type 77). The anchor holds the
// two workloads as a pair without an order.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVContentionByMethodSample : public ZEVDescribedSample<ZEVContentionByMethodSample> {
public:
    static const unsigned ZEVContentionByMethodSampleIntKeys[];
    static const int NumZEVContentionByMethodSampleIntKeys;
    static const int ZEVContentionByMethodSampleStringKeys[];
    static const int NumZEVContentionByMethodSampleStringKeys;
    static const ZEVSampleClass Class;
};
