// The base of the anchors of the in-JVM data collector's samples: a resource anchor with
// the process id of the application server's JVM (0 in a query: any process). By itself
// it compares the sample type, the process id and the resource name and hashes the
// process id; it keeps the class id and the clone of the plain resource anchor.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVProfilerSampleAnchor : public ZEVResourceAnchor {
public:
    ZEVProfilerSampleAnchor(ZEVSample::_SampleType type, const char* name, unsigned processId);
    ZEVProfilerSampleAnchor(const ZEVProfilerSampleAnchor& other) = default;
    ~ZEVProfilerSampleAnchor() override = default;

    const ZEVAnchorKeyTable* keyTable() const override { return &KeyTable; }
    unsigned getProcessId() const { return processId; }

    static const ZEVAnchorKeyTable KeyTable;

protected:
    unsigned processId;

private:
    static const ZEVAnchorKey Keys[];
};
