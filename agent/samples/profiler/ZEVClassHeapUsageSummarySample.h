// The heap use of one class in one process from a heap analysis (sample type 56). Whenever
// its rates are calculated it first stores the growth rate and growth percentage of the
// class's live objects (keys 1196, 1197); the detail sample uses the same computations.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVClassHeapUsageSummarySample : public ZEVDescribedSample<ZEVClassHeapUsageSummarySample> {
public:
    // Growth of the live objects, read from the sample's own totals (1190 live objects, 1191
    // live objects at the start, 1194 growth time in milliseconds); 0 when a value is
    // missing or the divisor is not positive. Rate: per second in thousandths; percentage:
    // in hundredths of a percent.
    static long long calculateHeapGrowthRate(const ZEVSample& sample);
    static long long calculateHeapGrowthPct(const ZEVSample& sample);
    // Stores both as keys 1196 and 1197 (a result of -1 leaves the key without a value).
    static void storeHeapGrowth(ZEVSample& sample);

    void calculateRates(const ZEVSample* previous) override;

    static const unsigned HeapUsageSummarySampleIntKeys[];
    static const int NumHeapUsageSummarySampleIntKeys;
    static const int HeapUsageSummarySampleStringKeys[];
    static const int NumHeapUsageSummarySampleStringKeys;
    static const ZEVSampleClass Class;
};
