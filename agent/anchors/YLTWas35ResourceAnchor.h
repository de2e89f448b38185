// The base of anchors that are never obsolete: a server's sweep for anchors without a
// sample in the current collection passes them by, and only marking their whole data
// source reaches them. Never built by itself.
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class YLTWas35ResourceAnchor : public ZEVWorkloadAnalysisAnchor {
public:
    YLTWas35ResourceAnchor(ZEVSample::_SampleType type, const char* name, unsigned processId);
    YLTWas35ResourceAnchor(const YLTWas35ResourceAnchor& other) = default;
    ~YLTWas35ResourceAnchor() override = default;

    int isObsolete(unsigned intervalId) const override;
};
