// References found between two groups of objects, each described by its class, allocating
// workload and allocation site (sample type 61). A sample never asks the anchor for a
// reference search time (the last anchor argument is 0).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVClassHeapUsageReferenceSample : public ZEVDescribedSample<ZEVClassHeapUsageReferenceSample> {
public:
    static const unsigned HeapUsageReferenceSampleIntKeys[];
    static const int NumHeapUsageReferenceSampleIntKeys;
    static const int HeapUsageReferenceSampleStringKeys[];
    static const int NumHeapUsageReferenceSampleStringKeys;
    static const ZEVSampleClass Class;
};
