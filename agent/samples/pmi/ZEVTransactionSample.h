// The transactions of one EJB container (sample type 3): counts and durations of global and
// local transactions. Keys 373 and 374 are load statistics on WebSphere 3.x and 4.x and
// counters on later versions (the key table decides).
#pragma once

#include "agent/samples/pmi/ZEVEJBBaseSample.h"

class ZEVTransactionSample : public ZEVEJBBaseSample {
    ZEV_PMI_SAMPLE_CLASS(ZEVTransactionSample);

public:
    ZEVTransactionSample();
};
