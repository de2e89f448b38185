// The intermediate base of the samples that belong to one EJB container (container,
// transaction, object pool, EJB): the container name, key 6, is their resource name (the
// bean name for the EJB). Each subclass lists key 6 in its own string keys. Never built by
// the factory: it has no sample type of its own.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVEJBBaseSample : public ZEVPMISample {
public:
    static constexpr int ContainerNameKey = 6;

    const char* getContainerName() const { return stringMember(ContainerNameKey); }

protected:
    explicit ZEVEJBBaseSample(const ZEVPMISampleClass& sampleClass) : ZEVPMISample(sampleClass) {}
};
