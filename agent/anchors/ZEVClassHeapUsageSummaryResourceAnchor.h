// The anchor of the class heap summary (sample type 56): one Java class (resource name)
// in one JVM process. As a query it asks the data collector for that class (key 10).
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVClassHeapUsageSummaryResourceAnchor : public ZEVWorkloadAnalysisAnchor {
    ZEV_ANCHOR_CLASS(ZEVClassHeapUsageSummaryResourceAnchor, 32681);

public:
    ZEVClassHeapUsageSummaryResourceAnchor(const char* className, unsigned processId);

    ZEVKeyValueSet* getAdditionalPollParameters() const override;

protected:
    // Adds a pair to the set, creating the set first when there is none.
    static ZEVKeyValueSet* addPair(ZEVKeyValueSet* set, int key, const RWCString& text);
    static ZEVKeyValueSet* addPair(ZEVKeyValueSet* set, int key, long long value);

private:
    static const ZEVAnchorKey Keys[];
};
