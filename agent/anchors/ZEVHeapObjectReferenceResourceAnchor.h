// The anchor of a reference between heap objects (sample type 61): the detail's keys
// describe the objects at one end, these fields the objects at the other end (class 1010,
// workload type 1012 and names 1013 and 1014, allocating class 1015 and method 1016, line
// 1017) and the reference type (1011; a 32-bit argument kept sign-extended in 64 bits).
// The maximum reference search time (key 40) is no key: a query passes the agent-wide
// setting on to the data collector.
#pragma once

#include "agent/anchors/ZEVClassHeapUsageDetailResourceAnchor.h"

class ZEVHeapObjectReferenceResourceAnchor : public ZEVClassHeapUsageDetailResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVHeapObjectReferenceResourceAnchor, 32676);

public:
    // A null name leaves it empty.
    ZEVHeapObjectReferenceResourceAnchor(const char* className, unsigned processId, int workloadType,
                                         const char* workloadName1, const char* workloadName2,
                                         const char* allocClassName, const char* allocMethodName,
                                         int referenceType, int lineNumber, const char* refClassName,
                                         int refWorkloadType, const char* refWorkloadName1,
                                         const char* refWorkloadName2, const char* refAllocClassName,
                                         const char* refAllocMethodName, int refLineNumber,
                                         int maxReferenceSearchTime);

    ZEVKeyValueSet* getAdditionalPollParameters() const override;

private:
    static const ZEVAnchorKey Keys[];
    RWCString refClassName;
    RWCString refWorkloadName1;
    RWCString refWorkloadName2;
    RWCString refAllocClassName;
    RWCString refAllocMethodName;
    long long referenceType;
    int refLineNumber;
    int maxReferenceSearchTime;
    int refWorkloadType;
};
