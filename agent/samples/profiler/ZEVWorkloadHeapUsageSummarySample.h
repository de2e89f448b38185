// How many objects of one class one workload allocated (sample type 57).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVWorkloadHeapUsageSummarySample : public ZEVDescribedSample<ZEVWorkloadHeapUsageSummarySample> {
public:
    static const unsigned WorkloadHeapUsageSummarySampleIntKeys[];
    static const int NumWorkloadHeapUsageSummarySampleIntKeys;
    static const int WorkloadHeapUsageSummarySampleStringKeys[];
    static const int NumWorkloadHeapUsageSummarySampleStringKeys;
    static const ZEVSampleClass Class;
};
