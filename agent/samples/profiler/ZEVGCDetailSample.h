// One garbage-collection cycle run for an allocation failure (sample type 54).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVGCDetailSample : public ZEVDescribedSample<ZEVGCDetailSample> {
public:
    static const unsigned GCCycleDetailSampleIntKeys[];
    static const int NumGCCycleDetailSampleIntKeys;
    static const ZEVSampleClass Class;
};
