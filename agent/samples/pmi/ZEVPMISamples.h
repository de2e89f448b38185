// Start-up wiring of the PMI sample family: registers every concrete class with the sample
// factory, so that ZEVSample::buildFromType builds it for its sample type.
//
// registerClasses is idempotent and may run on any thread (registration is a table store);
// main calls it once before the PMI data collector starts. It answers the number of classes
// registered, which equals the number of classes of the family when all went in.
#pragma once

#include "agent/records/ZEVSample.h"

class ZEVPMISamples {
public:
    struct Member {
        int sampleType;
        ZEVSample::SampleCreator create;
    };

    static int registerClasses();

    // Every concrete class of the family, by sample type.
    static const Member Members[];
    static const unsigned NumMembers;
};
