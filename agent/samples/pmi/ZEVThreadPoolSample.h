// One named thread pool of an application server (sample type 73), from the PMI clients of
// WebSphere 5.0 and later. The pool name is the resource name; the anchor takes it and the
// summary flag.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVThreadPoolSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVThreadPoolSample);

public:
    ZEVThreadPoolSample();
};
