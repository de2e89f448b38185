// An application server in its role as workload-management client (sample type 74): the
// requests it sends out. From the PMI clients of WebSphere 5.0 and later; the server name is
// the resource name and the anchor's only key (a class apart from the WLM server's).
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVWLMClientSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVWLMClientSample);

public:
    ZEVWLMClientSample();
};
