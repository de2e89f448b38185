// The base of the anchors of the workload, heap and lock analysis data: a profiler-sample
// anchor (process id) with nothing of its own. Never built by itself.
#pragma once

#include "agent/anchors/ZEVProfilerSampleAnchor.h"

class ZEVWorkloadAnalysisAnchor : public ZEVProfilerSampleAnchor {
public:
    ZEVWorkloadAnalysisAnchor(ZEVSample::_SampleType type, const char* name, unsigned processId);
    ZEVWorkloadAnalysisAnchor(const ZEVWorkloadAnalysisAnchor& other) = default;
    ~ZEVWorkloadAnalysisAnchor() override = default;
};
