// Where one running request is in its code (sample type 65): current and last method, stack
// level, call arguments and what it used so far. The CPU time (key 1156) reads as in the
// in-flight summary.
#pragma once

#include "agent/records/ZEVDescribedSample.h"
#include "agent/samples/workload/ZEVWorkloadBaseSample.h"

class ZEVInflightDetailSample : public ZEVDescribedSample<ZEVInflightDetailSample, ZEVWorkloadBaseSample> {
public:
    long long getNumericData(int key) const override { return numericDataWithCpuTotal(key); }

    static const unsigned InflightDetailSampleIntKeys[];
    static const int NumInflightDetailSampleIntKeys;
    static const int InflightDetailSampleStringKeys[];
    static const int NumInflightDetailSampleStringKeys;
    static const ZEVSampleClass Class;
};
