// How often and how long one thread was held up on one monitor class in one method during
// one collection interval (sample type 12).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVContentionSample : public ZEVDescribedSample<ZEVContentionSample> {
public:
    static const unsigned ContentionSampleIntKeys[];
    static const int NumContentionSampleIntKeys;
    static const int ContentionSampleStringKeys[];
    static const int NumContentionSampletStringKeys;
    static const ZEVSampleClass Class;
};
