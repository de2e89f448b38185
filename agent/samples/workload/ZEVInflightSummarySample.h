// One request that is still running (sample type 64): its identity, run time, CPU time and
// the delay categories so far. Each request files under its own anchor; the CPU time (key
// 1156) reads the amount since the previous sample of the request, or its total on the
// first.
#pragma once

#include "agent/records/ZEVDescribedSample.h"
#include "agent/samples/workload/ZEVWorkloadBaseSample.h"

class ZEVInflightSummarySample : public ZEVDescribedSample<ZEVInflightSummarySample, ZEVWorkloadBaseSample> {
public:
    long long getNumericData(int key) const override { return numericDataWithCpuTotal(key); }

    static const unsigned InflightSummarySampleIntKeys[];
    static const int NumInflightSummarySampleIntKeys;
    static const int InflightSummarySampleStringKeys[];
    static const int NumInflightSummarySampleStringKeys;
    static const ZEVSampleClass Class;
};
