// Lock accesses of one method by one workload (sample type 79).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

// Declares nothing beyond the key tables and the class record; its behaviour comes from
// ZEVDescribedSample, driven by the tables its source file defines.
class ZEVMonitorAccessByMethodNWorkloadSample
    : public ZEVDescribedSample<ZEVMonitorAccessByMethodNWorkloadSample> {
public:
    static const unsigned ZEVMonitorAccessByMethodNWorkloadSampleIntKeys[];
    static const int NumZEVMonitorAccessByMethodNWorkloadSampleIntKeys;
    static const int ZEVMonitorAccessByMethodNWorkloadSampleStringKeys[];
    static const int NumZEVMonitorAccessByMethodNWorkloadSampleStringKeys;
    static const ZEVSampleClass Class;
};
