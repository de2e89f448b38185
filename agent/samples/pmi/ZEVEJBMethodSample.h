// One method of one enterprise bean in one EJB container (sample type 6): its calls and
// response time. The method name is the resource name; the anchor is named by the bean and
// keeps the container and method names as further keys. No summary flag.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVEJBMethodSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVEJBMethodSample);

public:
    ZEVEJBMethodSample();
};
