/*
 * Base anchor whose isObsolete answers 0 for every interval id.
 */
#include "agent/anchors/YLTWas35ResourceAnchor.h"

YLTWas35ResourceAnchor::YLTWas35ResourceAnchor(ZEVSample::_SampleType type, const char* name, unsigned pid)
    : ZEVWorkloadAnalysisAnchor(type, name, pid) {}

int YLTWas35ResourceAnchor::isObsolete(unsigned) const { return 0; }
