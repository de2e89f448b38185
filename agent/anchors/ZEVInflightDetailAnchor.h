// The anchor of in-flight request details (sample type 65): the summary's keys and a
// second 64-bit id of the detail (0 in a query: any).
#pragma once

#include "agent/anchors/ZEVInflightSummaryAnchor.h"

class ZEVInflightDetailAnchor : public ZEVInflightSummaryAnchor {
    ZEV_ANCHOR_CLASS(ZEVInflightDetailAnchor, 32670);

public:
    ZEVInflightDetailAnchor(unsigned processId, const char* workloadName1, const char* workloadName2,
                            const char* threadName, long long workId, int workloadType, long long detailId);

private:
    static const ZEVAnchorKey Keys[];
    long long detailId;
};
