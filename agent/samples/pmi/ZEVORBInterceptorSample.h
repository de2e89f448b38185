// One ORB interceptor of an application server (sample type 71), from the PMI clients of
// WebSphere 5.0 and later. The interceptor name is the resource name; the anchor takes it and
// the summary flag.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVORBInterceptorSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVORBInterceptorSample);

public:
    ZEVORBInterceptorSample();
};
