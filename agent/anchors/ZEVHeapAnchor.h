// The anchor of the heap samples of one class in one JVM (sample type 13): process id and
// class name (the resource name). A heap query is specific with a process id and a class
// name. The hash is the process id alone, so all heap anchors of one JVM share it.
#pragma once

#include "agent/anchors/ZEVProfilerSampleAnchor.h"

class ZEVHeapAnchor : public ZEVProfilerSampleAnchor {
    ZEV_ANCHOR_CLASS(ZEVHeapAnchor, 32748);

public:
    ZEVHeapAnchor(unsigned processId, const char* className);

    const char* getClassName() const { return resourceName.data(); }

private:
    static const ZEVAnchorKey Keys[];
};
