// The anchor of the workload exception samples (sample type 36) of one workload: workload
// type and names, across all processes of the server.
//
// Instead of one latest sample it keeps every exception of the current collection
// interval, and a bounded history of the slowest exceptions offered since the last
// historical request. Both are ordered by ascending response time (sample key 812), and
// exceptions of equal response time in the order they arrived.
//
// The history bound comes from the agent's configuration ("@ExceptionWorkloadHistoricalMax")
// when the anchor is built: 0 keeps no history, a negative bound keeps every exception.
//
// Delete states: a new exception revives a pending or logically deleted anchor; a pending
// anchor that holds no exception becomes logically deleted, so housekeeping frees it.
#pragma once

#include "agent/anchors/ZEVWorkloadAnchor.h"

#include <map>

class ZEVWorkloadExceptionAnchor : public ZEVWorkloadAnchor {
public:
    static const RWClassID ClassId = 32707;
    static const int ResponseTimeKey = 812;
    static const int DefaultMaxHistoricalRecords = 10;

    ZEVWorkloadExceptionAnchor(unsigned processId, const char* workloadName1, const char* workloadName2,
                               int workloadType);
    // The keys only: the copy starts without samples and reads the bound again.
    ZEVWorkloadExceptionAnchor(const ZEVWorkloadExceptionAnchor& other);
    ~ZEVWorkloadExceptionAnchor() override;

    RWClassID isA() const override { return ClassId; }
    ZEVResourceAnchor* clone() const override { return new ZEVWorkloadExceptionAnchor(*this); }
    const ZEVAnchorKeyTable* keyTable() const override { return &KeyTable; }

    // Always null: the samples live in the two ordered sets.
    const ZEVSample* getLastSample() const override;
    const ZEVSample* getLastHistoricalSample() override;
    void saveNewSample(ZEVSample* sample, unsigned intervalId) override;
    void saveNewHistoricalSample(ZEVSample* sample) override;
    void resetHistoricalSample() override;
    // Hands out the interval's exceptions (normal) or the history, which is then emptied;
    // 1 when at least one sample went to the callback, else 0.
    int returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms, _SaveSampleType type,
                      const ZEVApplicationServerBase* server) override;
    // 1 when nothing would be left once the interval's exceptions of another interval id
    // were dropped: no exception of `intervalId` and no history.
    int isObsolete(unsigned intervalId) const override;
    // Drops the interval's exceptions when the interval id is another; a pending anchor
    // left with nothing to deliver is logically deleted. 1 when nothing is left.
    int dropObsoleteSamples(unsigned intervalId) override;

    // The configured history bound, or the default when no configuration is reachable.
    static int getMaxHistoricalRecords();
    // The agent core installs the reader of the configured bound; null restores the default.
    static void setMaxHistoricalRecordsSource(int (*source)());
    static long long getResponseTime(const ZEVSample* sample);

    static const ZEVAnchorKeyTable KeyTable;

private:
    // Ascending response time; equal times stay in arrival order.
    typedef std::multimap<long long, ZEVSample*> SampleTree;

    static void destroyAll(SampleTree& tree);
    // A pending anchor that holds nothing more to deliver is logically deleted.
    void retireIfEmpty();

    int maxHistoricalRecords;
    long long minHistoricalResponseTime;
    SampleTree intervalSamples;
    SampleTree historicalSamples;
};
