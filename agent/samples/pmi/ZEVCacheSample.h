// The dynamic cache of one application server as a whole (sample type 67), from the PMI
// clients of WebSphere 5.0 and later. The server name is the resource name and the anchor's
// only key.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVCacheSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVCacheSample);

public:
    ZEVCacheSample();
};
