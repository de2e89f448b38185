// One enterprise bean (home) of an EJB container (sample type 5): life-cycle counts, method
// calls and its bean object pool. The bean name is the resource name.
//
// Live and active instance statistics arrive under bean-type keys and are kept in keys 210
// and 209. WebSphere 3.x reports no bean type: with the bean's instrumentation level other
// than 0 it is inferred from the record text (3 when it holds "loads", else 2 when it holds
// "creates", else 1). The search covers the whole text, names included.
#pragma once

#include "agent/samples/pmi/ZEVEJBBaseSample.h"

class ZEVEJBSample : public ZEVEJBBaseSample {
    ZEV_PMI_SAMPLE_CLASS(ZEVEJBSample);

public:
    ZEVEJBSample();

    std::size_t buildFromDataString(const char* text) override;
};
