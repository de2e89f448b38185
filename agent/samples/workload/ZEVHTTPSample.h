// One HTTP session of one web application (sample type 33). It keeps the workload names in
// members of its own, so its base's names (and its resource name) stay empty. Two samples of
// one session merge by the session's creation time (see mergeSampleData).
#pragma once

#include "agent/records/ZEVDescribedSample.h"
#include "agent/samples/workload/ZEVWorkloadBaseSample.h"

class ZEVHTTPSample : public ZEVDescribedSample<ZEVHTTPSample, ZEVWorkloadBaseSample> {
public:
    // Merging another sample of the same session. The sample whose session was created
    // earlier (key 770; -1 is unknown and never earlier, a known time is earlier than an
    // unknown one) supplies the identity (777, 771, 772, 701, 702) and the keys 4, 700, 314,
    // 770 and 776; the object counts 773, 778 and 779 keep the larger value and the last
    // access time 775 the later one; empty strings are filled from the other. All values
    // compared are the received ones, so a merge before and after rates follows one rule.
    void mergeSampleData(const ZEVSample* other) override;
    void mergeNumericData(const ZEVSample& other, int key, _NumericValue* slot) override;

    static const unsigned HTTPSampleIntKeys[];
    static const int NumHTTPSampleIntKeys;
    static const int HTTPSampleStringKeys[];
    static const int NumHTTPSampleStringKeys;
    static const ZEVSampleClass Class;

private:
    // Decided once per merge, before key 770 itself is merged.
    bool otherCreatedEarlier = false;
};
