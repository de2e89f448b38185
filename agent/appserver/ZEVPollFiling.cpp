#include "agent/appserver/ZEVPollFiling.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVFreedMemory.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCollection.h"
#include "platform/rw/RWIterator.h"
#include "platform/rw/RWSlistCollectables.h"

#include <memory>

// The poll's own trace component: its per-type counts are what the poll trace has shown.
ZEV_TRACE_UNIT("ZEVSASCN");

namespace {

// The filing target of the poll's summaries: each files as a latest sample.
struct SummaryFiling {
    ZEVApplicationServerBase& server;
    void saveSample(ZEVSample* sample, int, unsigned intervalId) {
        server.saveSample(sample, ZEVResourceAnchor::NormalSample, intervalId);
    }
};

// Takes the poll's summary anchors off the front of their list and destroys each once the
// next is asked for, when its summary has been filed. The list's index is dropped after
// (ZEVMethodSummaryAnchorList::clear); nothing is left to destroy twice if a filing raises.
class ConsumingWalk {
public:
    explicit ConsumingWalk(RWSlistCollectables& list) : list(list) {}
    ~ConsumingWalk() { delete previous; }
    ConsumingWalk(const ConsumingWalk&) = delete;
    ConsumingWalk& operator=(const ConsumingWalk&) = delete;
    RWCollectable* operator()() {
        delete previous;
        previous = list.get();
        return previous;
    }

private:
    RWSlistCollectables& list;
    RWCollectable* previous = nullptr;
};

}  // namespace

ZEVPollFiling::ZEVPollFiling(ZEVApplicationServerBase& server, unsigned intervalId)
    : server(server), intervalId(intervalId) {}

ZEVPollFiling::~ZEVPollFiling() {
    server.releaseSummaryRoom(summaries);
    summaries.clearAndDestroy();
    // What passed through the poll was freed batch by batch; the C library keeps that
    // memory for the process unless it is given back.
    ZEVFreedMemory::giveBackAfter(received);
}

void ZEVPollFiling::held(RWCollection& samples, std::size_t frameBytes) {
    received += frameBytes;
    heldBytes += frameBytes + SampleBytesBeyondFrame;
    if (heldBytes >= MaxHeldBytes) file(samples);
}

void ZEVPollFiling::file(RWCollection& samples) {
    heldBytes = 0;
    // Each sample is ready to file once converted; the batch is then filed together, in its
    // order, each summarised as it is filed, so that a sample dropped at a bound costs no
    // summary either.
    batch.clear();
    batch.reserve(samples.entries());
    const std::unique_ptr<RWIterator> next(samples.newIterator());
    while (RWCollectable* item = (*next)()) {
        ZEVSample* sample = static_cast<ZEVSample*>(item);
        ++perType[sample->getSampleType()];
        server.convertAbbreviatedStringsInSample(*sample);
        batch.push_back(sample);
    }
    samples.clear();
    server.saveSamples(batch.data(), batch.size(), intervalId, &summaries);
    batch.clear();
}

void ZEVPollFiling::finish(RWCollection& samples) {
    ZEV_ENTRY("ZEVPollFiling::finish", ZEV_PRIVATE);
    file(samples);
    if (!summaries.isEmpty()) {
        // The room the summaries held passes to them as they are filed; each of the poll's
        // summary anchors goes once its summary is filed, so the two are not held side by side.
        server.releaseSummaryRoom(summaries);
        SummaryFiling filing{server};
        ConsumingWalk anchors(summaries);
        ZEVSample::saveSummarizedSamples<ZEVResourceAnchor>(filing, anchors, intervalId);
        summaries.clear();
    }
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        ZEV_TRACE_FLOW("Collection Sample Summary");
        for (const auto& count : perType)
            ZEV_TRACE_FLOW("Collection Sample Type %s with %i samples", ZEVSample::getSampleTypeInEnglish(count.first),
                           count.second);
    }
}
