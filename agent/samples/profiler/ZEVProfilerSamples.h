// Start-up wiring of the profiler, heap, garbage-collection and lock-analysis sample classes.
#pragma once

#include "agent/records/ZEVSampleClass.h"

class ZEVProfilerSamples {
public:
    // Registers the nineteen classes with the sample factory (sample types 10 to 14, 17, 18,
    // 37, 53, 54, 56 to 58, 61, 63, 76 to 79); called once by the agent's start-up and by
    // tests. Answers the number registered (19).
    static int registerSampleClasses();
    // The nineteen classes, in sample-type order.
    static ZEVSampleClassList sampleClasses();
};
