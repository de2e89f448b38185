// The activity of one thread of one application server's JVM in one collection interval
// (sample type 10), filed under the thread anchor of process id and thread id.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVCThreadSample : public ZEVDescribedSample<ZEVCThreadSample> {
public:
    static const unsigned ThreadSampleIntKeys[];
    static const int NumThreadSampleIntKeys;
    static const int ThreadSampleStringKeys[];
    static const int NumThreadSampleStringKeys;
    static const ZEVSampleClass Class;
};
