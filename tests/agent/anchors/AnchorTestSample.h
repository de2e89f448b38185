// A sample for anchor tests: a sample type, interval or cumulative, an id to tell copies
// apart, a response time (key 812) and a record of what the anchor did to it. It keeps the
// sample base's own rate bookkeeping, so wereRatesCalculated answers as for any sample.
#pragma once

#include "agent/records/ZEVSample.h"

#include <atomic>
#include <vector>

class AnchorTestSample : public ZEVSample {
public:
    AnchorTestSample(int type, bool interval, int id, long long responseTime = 0);
    AnchorTestSample(const AnchorTestSample& other);
    ~AnchorTestSample() override;

    ZEVTransportableData* clone() const override;
    _SampleType getSampleType() const override;
    int isIntervalSample() const override;
    void calculateRates(const ZEVSample* previous) override;
    void resetRates() override;
    void mergeSampleData(const ZEVSample* other) override;
    void mergeIntoHistoricalSample(const ZEVSample* other) override;
    long long getNumericData(int key) const override;

    static int idOf(const ZEVSample* sample);
    // Samples alive right now: every one an anchor was given must be kept or freed.
    static int liveCount() { return Live.load(); }

    int id;
    int type;
    bool interval;
    long long responseTime;
    int rateComputations = 0;
    int previousIdAtRates = -2;  // id of the previous sample at the last computation; -1 none
    int resets = 0;
    std::vector<int> merged;       // ids merged in with mergeSampleData
    std::vector<int> accumulated;  // ids accumulated with mergeIntoHistoricalSample

private:
    static std::atomic<int> Live;
};
