// The anchor of a JVM thread's samples (sample type 10): process id and thread id. Its
// resource name is always empty, so a thread query is never specific.
#pragma once

#include "agent/anchors/ZEVProfilerSampleAnchor.h"

class ZEVThreadAnchor : public ZEVProfilerSampleAnchor {
    ZEV_ANCHOR_CLASS(ZEVThreadAnchor, 32751);

public:
    ZEVThreadAnchor(unsigned processId, unsigned threadId);

    unsigned getThreadId() const { return threadId; }

protected:
    unsigned threadId;

private:
    static const ZEVAnchorKey Keys[];
};
