// One workload of one application server for one collection interval (sample type 31): its
// count and total, eighteen delay categories and the lock values.
#pragma once

#include "agent/records/ZEVDescribedSample.h"
#include "agent/samples/workload/ZEVWorkloadBaseSample.h"

class ZEVWorkloadSumSample : public ZEVDescribedSample<ZEVWorkloadSumSample, ZEVWorkloadBaseSample> {
public:
    static const unsigned WorkloadSumSampleIntKeys[];
    static const int NumWorkloadSumSampleIntKeys;
    static const int WorkloadSumSampleStringKeys[];
    static const int NumWorkloadSumSampletStringKeys;
    static const ZEVSampleClass Class;
};
