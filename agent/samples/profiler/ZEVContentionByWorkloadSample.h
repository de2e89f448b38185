// Lock contention within one workload between two methods (sample type 76). The anchor holds
// the two methods as a pair without an order.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVContentionByWorkloadSample : public ZEVDescribedSample<ZEVContentionByWorkloadSample> {
public:
    static const unsigned ZEVContentionByWorkloadSampleIntKeys[];
    static const int NumZEVContentionByWorkloadSampleIntKeys;
    static const int ZEVContentionByWorkloadSampleStringKeys[];
    static const int NumZEVContentionByWorkloadSampleStringKeys;
    static const ZEVSampleClass Class;
};
