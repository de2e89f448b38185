// The object request broker of one application server (sample type 70), from the PMI clients
// of WebSphere 5.0 and later. The server name is the resource name and the anchor's only key.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVORBSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVORBSample);

public:
    ZEVORBSample();
};
