// Lock accesses of one method, all workloads together (sample type 78).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

// Has no members beyond the tables; its sample type, keys and anchor are set only by the Class
// record in its source file.
class ZEVMonitorAccessByMethodSummerySample
    : public ZEVDescribedSample<ZEVMonitorAccessByMethodSummerySample> {
public:
    static const unsigned ZEVMonitorAccessByMethodSummerySampleIntKeys[];
    static const int NumZEVMonitorAccessByMethodSummerySampleIntKeys;
    static const int ZEVMonitorAccessByMethodSummerySampleStringKeys[];
    static const int NumZEVMonitorAccessByMethodSummerySampleStringKeys;
    static const ZEVSampleClass Class;
};
