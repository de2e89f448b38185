// The collector's overview of its application server: JVM memory and HTTP session counts
// (sample type 39).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVAppServerOverviewSample : public ZEVDescribedSample<ZEVAppServerOverviewSample> {
public:
    static const unsigned AppSrvOverviewSampleIntKeys[];
    static const int NumAppSrvOverviewSampleIntKeys;
    static const int AppSrvOverviewSampleStringKeys[];
    static const int NumAppSrvOverviewSampleStringKeys;
    static const ZEVSampleClass Class;
};
