// The data collector's report of its own resource use for one process (sample type 18). The
// server deletes it on receipt. Keys 409 and 410 have no key-table row and are kept as plain
// values, so that a record re-encodes unchanged.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVProfilerResourceSample : public ZEVDescribedSample<ZEVProfilerResourceSample> {
public:
    static const unsigned ProfilerResourceSampleSampleIntKeys[];
    static const int NumProfilerResourceSampleSampleIntKeys;
    static const ZEVSampleClass Class;
};
