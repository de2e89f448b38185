// The end-of-samples marker: the data collector closes every answer to a poll with one
// sample record of type 998. The agent only rebuilds and recognises it; only its sample
// type counts.
#pragma once

#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/records/ZEVSample.h"

class ZEVEndSample : public ZEVSample {
public:
    ZEVEndSample();
    ZEVEndSample(const ZEVEndSample& other);
    ZEVEndSample& operator=(const ZEVEndSample& other);
    ~ZEVEndSample() override;

    ZEVTransportableData* clone() const override;
    const int* getKeyPlacementArray() const override;
    _SampleType getSampleType() const override;

    // Key 13: the field key requests use for their correlator id; the agent never reads it.
    static const unsigned EndSampleKeys[];
    static const unsigned NumEndSampleKeys;
    static ZEVKeyPlacementArray pKeyPlacementArray;
};
