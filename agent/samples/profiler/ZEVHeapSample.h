// The heap use of one class in one application-server process (sample type 13). Merging a
// further sample of the same interval sums the object and byte counts (340, 309).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVHeapSample : public ZEVDescribedSample<ZEVHeapSample> {
public:
    // Keys 340 and 309 add up (a first amount is taken as it is); every other key as the base
    // sums it.
    void sumNumericData(int key, long long value) override;
    // The package part of a class name: everything before its last '/' (a name without one
    // comes back whole).
    static RWCString convertClassNameToPackageName(const char* className);

    static const unsigned HeapSampleIntKeys[];
    static const int NumHeapSampleIntKeys;
    static const int HeapSampleStringKeys[];
    static const int NumHeapSampletStringKeys;
    static const ZEVSampleClass Class;
};
