// One allocation failure of the JVM's verbose garbage-collection output and what it cost
// (sample type 53).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVAFDetailSample : public ZEVDescribedSample<ZEVAFDetailSample> {
public:
    static const unsigned GCAFDetailSampleIntKeys[];
    static const int NumGCAFDetailSampleIntKeys;
    static const int GCAFDetailSampleStringKeys[];
    static const int NumGCAFDetailSampleStringKeys;
    static const ZEVSampleClass Class;
};
