// One web application (web module) of an application server (sample type 8): its requests,
// errors, response time and loaded servlets, named by virtual host and application. It is
// also the base of the servlet sample, which brings its own description.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVApplicationSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVApplicationSample);

public:
    ZEVApplicationSample();

protected:
    explicit ZEVApplicationSample(const ZEVPMISampleClass& sampleClass);
};
