// Start-up wiring of the workload-analysis sample classes.
#pragma once

#include "agent/records/ZEVSampleClass.h"

class ZEVWorkloadSamples {
public:
    // Registers the eleven classes with the sample factory (sample types 31 to 36, 39, 62,
    // 64 to 66); called once by the agent's start-up and by tests. Answers the number
    // registered (11).
    static int registerSampleClasses();
    // The eleven classes, in sample-type order.
    static ZEVSampleClassList sampleClasses();
};
