// The anchor of the class heap detail (sample type 58): the summary's class and process,
// the workload (type, key 700; names, keys 701 and 702) and the allocation site
// (allocating class 1006, method 1007, source line 1009). Numbers 0 and empty names are
// wildcards in a query; a query asks the data collector for the keys it gives.
#pragma once

#include "agent/anchors/ZEVClassHeapUsageSummaryResourceAnchor.h"

class ZEVClassHeapUsageDetailResourceAnchor : public ZEVClassHeapUsageSummaryResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVClassHeapUsageDetailResourceAnchor, 32679);

public:
    // A null name leaves it empty.
    ZEVClassHeapUsageDetailResourceAnchor(const char* className, unsigned processId, int workloadType,
                                          const char* workloadName1, const char* workloadName2,
                                          const char* allocClassName, const char* allocMethodName,
                                          int lineNumber);

    ZEVKeyValueSet* getAdditionalPollParameters() const override;

protected:
    RWCString workloadName1;
    RWCString workloadName2;
    RWCString allocClassName;
    RWCString allocMethodName;
    int workloadType;
    int lineNumber;

private:
    static const ZEVAnchorKey Keys[];
};
