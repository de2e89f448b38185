// How many objects of one class one workload allocated, by allocating method and source line
// (sample type 63).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVWorkloadHeapAllocByMethodSample : public ZEVDescribedSample<ZEVWorkloadHeapAllocByMethodSample> {
public:
    static const unsigned WorkloadHeapAllocByMethodSampleIntKeys[];
    static const int NumWorkloadHeapAllocByMethodSampleIntKeys;
    static const int WorkloadHeapAllocByMethodSampleStringKeys[];
    static const int NumWorkloadHeapAllocByMethodSampleStringKeys;
    static const ZEVSampleClass Class;
};
