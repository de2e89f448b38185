// One JDBC connection pool (data source) of an application server (sample type 7), from the
// PMI clients of every version. The data-source name is the resource name; the anchor takes
// it and the summary flag.
//
// Rates: an interval with a computed average holding time (key 247) never shows an average
// waiting time (key 246) without a value: it reads 0. calculateRates only reads the previous
// sample and writes this one; the anchor calls it under its server's filing lock.
#pragma once

#include "agent/samples/pmi/ZEVPMISample.h"

class ZEVDBConnectPoolSample : public ZEVPMISample {
    ZEV_PMI_SAMPLE_CLASS(ZEVDBConnectPoolSample);

public:
    ZEVDBConnectPoolSample();

    void calculateRates(const ZEVSample* previous) override;
};
