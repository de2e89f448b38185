// One method over all threads of a server in one poll (sample type 37): the agent folds the
// poll's usage samples of the method into it. It carries no thread or process id.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVMethodUsageSample;

class ZEVMethodSummarySample : public ZEVDescribedSample<ZEVMethodSummarySample> {
public:
    using ZEVDescribedSample::operator=;
    // A new summary of the usage sample (as assigned below) in one block of the memory
    // manager, its texts included; null without memory.
    static ZEVMethodSummarySample* summaryOf(const ZEVMethodUsageSample& usage);
    // Takes the usage sample's class, method and signature and merges its values; the
    // summary keeps its own time (its creation) and interval 0.
    ZEVMethodSummarySample& operator=(const ZEVMethodUsageSample& usage);
    // Key 310 (CPU samples of the interval, the same on every thread) comes from the first
    // merged sample that carries it; every other key merges as the base merges it.
    void mergeNumericData(const ZEVSample& other, int key, _NumericValue* slot) override;

    static const unsigned MethodSummarySampleIntKeys[];
    static const int NumMethodSummarySampleIntKeys;
    static const int MethodSummarySampleStringKeys[];
    static const int NumMethodSummarySampletStringKeys;
    static const ZEVSampleClass Class;
};
