// The sessions of one web application (sample type 72), from the PMI clients of WebSphere 5.0
// and later: sessions created, invalidated and live, external store times and sizes. The
// web-application name is the resource name; the anchor takes it and the summary flag.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVServletSessionsSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVServletSessionsSample);

public:
    ZEVServletSessionsSample();
};
