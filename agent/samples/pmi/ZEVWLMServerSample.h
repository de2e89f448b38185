// An application server in its role as workload-management server (sample type 75): the
// requests it receives. From the PMI clients of WebSphere 5.0 and later; the server name is
// the resource name and the anchor's only key (a class apart from the WLM client's).
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVWLMServerSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVWLMServerSample);

public:
    ZEVWLMServerSample();
};
