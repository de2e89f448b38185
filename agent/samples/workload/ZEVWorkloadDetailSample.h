// One delay (an EJB call, a SQL statement, a socket read, ...) inside one workload for one
// collection interval (sample type 32). The kind of delay is key 750 (_DelayType).
#pragma once

#include "agent/records/ZEVDescribedSample.h"
#include "agent/samples/workload/ZEVWorkloadBaseSample.h"

class ZEVWorkloadDetailSample : public ZEVDescribedSample<ZEVWorkloadDetailSample, ZEVWorkloadBaseSample> {
public:
    // The kind of a delay (key 750): codes 1 to 74 have a display text; 0 is no type, and
    // in a query anchor matches every type.
    enum _DelayType : int { NoDelayType = 0, FirstDelayType = 1, LastDelayType = 74 };

    // The display text of each delay type, entry n - 1 for type n.
    static const char* const DelayTextShort[];
    static const int NumDelayTextShort;
    // The display text of a delay type, or null for a code without one.
    static const char* getDelayText(int delayType);

    static const unsigned WorkloadDetailSampleIntKeys[];
    static const int NumWorkloadDetailSampleIntKeys;
    static const int WorkloadDetailSampleStringKeys[];
    static const int NumWorkloadDetailSampletStringKeys;
    static const ZEVSampleClass Class;
};
