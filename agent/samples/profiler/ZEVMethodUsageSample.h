// One profiled method on one thread in one collection interval (sample type 11), filed under
// the method anchor of process, thread, class, method and signature. Each usage sample also
// adds itself to its method's summary of the poll (createSummarizedSamples).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

#include <string_view>

class ZEVMethodUsageSample : public ZEVDescribedSample<ZEVMethodUsageSample> {
public:
    int shouldCreateSummarySamples() const override { return 1; }
    // Adds this sample to its method's summary in the poll's list of summary anchors (the
    // caller's list and anchors; a ZEVMethodSummaryAnchorList finds the anchor by hash of
    // this sample's texts). A new method gets a new anchor at the end of the list. This
    // sample is not changed.
    void createSummarizedSamples(RWCollection* summaryAnchors) override;

    static const unsigned MethodUsageSampleIntKeys[];
    static const int NumMethodUsageSampleIntKeys;
    static const int MethodUsageSampleStringKeys[];
    static const int NumMethodUsageSampletStringKeys;
    static const ZEVSampleClass Class;

private:
    // One of the class's own string keys, as its anchor keeps it: up to the first zero byte.
    std::string_view keyText(int key) const;
};
