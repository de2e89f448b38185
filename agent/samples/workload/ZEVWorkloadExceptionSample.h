// One request that the workload analysis reported on its own as an exception (sample type
// 36). Samples order by their response time (key 812), as the exception anchor keeps them.
#pragma once

#include "agent/records/ZEVDescribedSample.h"
#include "agent/samples/workload/ZEVWorkloadBaseSample.h"

class ZEVWorkloadExceptionSample
    : public ZEVDescribedSample<ZEVWorkloadExceptionSample, ZEVWorkloadBaseSample> {
public:
    static const RWClassID ClassId = 32700;

    RWClassID isA() const override { return ClassId; }
    // By response time as signed 64-bit numbers: -1, 0 or 1; -1 for an object of another
    // class.
    int compareTo(const RWCollectable* other) const override;
    // Another exception sample of the same response time.
    bool isEqual(const RWCollectable* other) const override;
    // Key 812 as getNumericData reads it (-1 when the record carried none).
    long long getResponseTime() const;

    static const unsigned WorkloadExceptionSampleIntKeys[];
    static const int NumWorkloadExceptionSampleIntKeys;
    static const int WorkloadExceptionSampleStringKeys[];
    static const int NumWorkloadExceptionSampletStringKeys;
    static const ZEVSampleClass Class;
};
