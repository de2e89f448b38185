// Starts or changes the profiler collection of a data collector (request type 3): the
// collection mask (key 12, the poll-type bits of the kinds of data), the CPU sample interval
// (16), the seconds between two polls (23), the class masks (18) and the methods to leave out
// (19).
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVInitiateCollectionRequest : public ZEVRequest {
public:
    static const int MaskKey = 12;
    static const int CPUSampleIntervalKey = 16;
    static const int SampleIntervalKey = 23;
    static const int ClassMasksKey = 18;
    static const int IgnoredMethodsKey = 19;
    static const Layout ClassLayout;

    // Every number 0, both texts empty.
    ZEVInitiateCollectionRequest();
    // A null text is left empty.
    ZEVInitiateCollectionRequest(long long mask, unsigned cpuSampleInterval, const char* classMasks, const char* ignoredMethods, unsigned sampleInterval);
    ZEVInitiateCollectionRequest(const ZEVInitiateCollectionRequest& other) = default;
    ZEVInitiateCollectionRequest& operator=(const ZEVInitiateCollectionRequest& other) = default;
};
