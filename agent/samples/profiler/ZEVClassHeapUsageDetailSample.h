// The heap use of one class at one allocation site (workload, allocating class, method and
// line) from a heap analysis (sample type 58), with the growth of its live objects as the
// summary sample computes it.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVClassHeapUsageDetailSample : public ZEVDescribedSample<ZEVClassHeapUsageDetailSample> {
public:
    // The growth of the summary sample (keys 1196, 1197), then the base's rates.
    void calculateRates(const ZEVSample* previous) override;

    static const unsigned HeapUsageDetailSampleIntKeys[];
    static const int NumHeapUsageDetailSampleIntKeys;
    static const int HeapUsageDetailSampleStringKeys[];
    static const int NumHeapUsageDetailSampleStringKeys;
    static const ZEVSampleClass Class;
};
