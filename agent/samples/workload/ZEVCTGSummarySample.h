// The requests the server sent through one transaction gateway (host and port) to one CICS
// server during one collection interval, by request kind (sample type 66).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVCTGSummarySample : public ZEVDescribedSample<ZEVCTGSummarySample> {
public:
    static const unsigned CTGSummarySampleIntKeys[];
    static const int NumCTGSummarySampleIntKeys;
    static const int CTGSummarySampleStringKeys[];
    static const int NumCTGSummarySampleStringKeys;
    static const ZEVSampleClass Class;
};
