// One servlet or JSP of a web application (sample type 9). It carries the application and
// virtual-host names of its base, its own servlet name (the resource name) and JSP path, and
// the servlet type (key 272) that its anchor takes; it has no summary flag.
#pragma once

#include "agent/samples/pmi/ZEVApplicationSample.h"

class ZEVServletSample : public ZEVApplicationSample {
    ZEV_PMI_SAMPLE_CLASS(ZEVServletSample);

public:
    ZEVServletSample();
};
