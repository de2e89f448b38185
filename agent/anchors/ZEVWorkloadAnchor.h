// The base of the anchors keyed by a workload: the workload type (ZEVWorkloadBaseSample's
// type, sample key 700; 0 in a query: any) and the two workload names (keys 701 and 702;
// "" in a query: any). It carries the process id but does not compare it. Never built by
// itself; its subclasses set their own sample type (38 until they do).
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVWorkloadAnchor : public ZEVWorkloadAnalysisAnchor {
public:
    ZEVWorkloadAnchor(unsigned processId, const char* workloadName1, const char* workloadName2,
                      int workloadType);
    ZEVWorkloadAnchor(const ZEVWorkloadAnchor& other) = default;
    ~ZEVWorkloadAnchor() override = default;

    const ZEVAnchorKeyTable* keyTable() const override { return &KeyTable; }

    static const ZEVAnchorKeyTable KeyTable;

protected:
    // The keys of the workload anchor and of the workload-summary and exception anchors.
    static const ZEVAnchorKey Keys[];
    // A constant, so the tables of the subclasses built on these keys are constant too and
    // ready before any static constructor runs; the constructor checks it against Keys.
    static constexpr int KeyCount = 5;

    int workloadType;
    RWCString workloadName1;
    RWCString workloadName2;
};
