// The garbage-collection totals of one process over one collection interval (sample type 14).
// A merged interval in which no collection ran leaves heap in use and free heap (354, 355).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVGarbageCollectionSample : public ZEVDescribedSample<ZEVGarbageCollectionSample> {
public:
    // Heap in use and free heap (354, 355) are not taken from a sample in which no
    // collection ran (its key 352 reads 0); every other key merges as the base merges it.
    void mergeNumericData(const ZEVSample& other, int key, _NumericValue* slot) override;

    static const unsigned GarbageCollectionSampleIntKeys[];
    static const int NumGarbageCollectionSampleIntKeys;
    static const ZEVSampleClass Class;
};
