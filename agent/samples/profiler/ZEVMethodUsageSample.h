// One profiled method on one thread in one collection interval (sample type 11), filed under
// the method anchor of process, thread, class, method and signature. Each usage sample also
// adds itself to its method's summary (createSummarizedSamples), which the server files under
// the method's summary anchor.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVMethodUsageSample : public ZEVDescribedSample<ZEVMethodUsageSample> {
public:
    int shouldCreateSummarySamples() const override { return 1; }
    // Adds this sample to its method's summary among the caller's summary anchors: an equal
    // anchor already there takes it, else the summary's new anchor is inserted. This sample is
    // not changed.
    void createSummarizedSamples(RWCollection* summaryAnchors) override;

    static const unsigned MethodUsageSampleIntKeys[];
    static const int NumMethodUsageSampleIntKeys;
    static const int MethodUsageSampleStringKeys[];
    static const int NumMethodUsageSampletStringKeys;
    static const ZEVSampleClass Class;
};
