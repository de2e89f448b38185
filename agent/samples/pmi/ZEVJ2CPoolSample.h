// One J2C connection pool, named by its connection factory (sample type 69), from the PMI
// clients of WebSphere 5.0 and later. The factory name is the resource name; the anchor takes
// it and the summary flag.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVJ2CPoolSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVJ2CPoolSample);

public:
    ZEVJ2CPoolSample();
};
