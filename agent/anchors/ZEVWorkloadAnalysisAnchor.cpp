/*
 * Passes sample type, name and process id straight to the profiler-sample anchor.
 */
#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

ZEVWorkloadAnalysisAnchor::ZEVWorkloadAnalysisAnchor(ZEVSample::_SampleType type, const char* name,
                                                     unsigned pid)
    : ZEVProfilerSampleAnchor(type, name, pid) {}
