// One cache template of an application server's dynamic cache (sample type 68), from the PMI
// clients of WebSphere 5.0 and later. The template name is the resource name; the anchor takes
// it and the summary flag.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVCacheTemplateSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVCacheTemplateSample);

public:
    ZEVCacheTemplateSample();
};
