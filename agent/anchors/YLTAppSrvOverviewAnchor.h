// The anchor of the application-server overview samples (sample type 39): process id and
// two key strings of the overview sample. Never obsolete.
#pragma once

#include "agent/anchors/YLTWas35ResourceAnchor.h"

class YLTAppSrvOverviewAnchor : public YLTWas35ResourceAnchor {
    ZEV_ANCHOR_CLASS(YLTAppSrvOverviewAnchor, 32698);

public:
    YLTAppSrvOverviewAnchor(unsigned processId, const char* keyString1, const char* keyString2);

private:
    static const ZEVAnchorKey Keys[];
    RWCString keyString1;
    RWCString keyString2;
};
