// The enterprise-bean object pool of one EJB container (sample type 4): gets, returns,
// drains and pool size. Key 127 has a slot but no keyword: it never has a value.
#pragma once

#include "agent/samples/pmi/ZEVEJBBaseSample.h"

class ZEVObjectPoolSample : public ZEVEJBBaseSample {
    ZEV_PMI_SAMPLE_CLASS(ZEVObjectPoolSample);

public:
    ZEVObjectPoolSample();
};
