#include "agent/appserver/ZEVPollFiling.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVFreedMemory.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCollection.h"
#include "platform/rw/RWIterator.h"

#include <memory>

// The poll's own trace component: its per-type counts are what the poll trace has shown.
ZEV_TRACE_UNIT("ZEVSASCN");

ZEVPollFiling::ZEVPollFiling(ZEVApplicationServerBase& server, unsigned intervalId)
    : server(server), intervalId(intervalId) {}

ZEVPollFiling::~ZEVPollFiling() {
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
    server.saveSamples(batch.data(), batch.size(), intervalId, ZEVApplicationServerBase::WithSummaries);
    batch.clear();
}

void ZEVPollFiling::finish(RWCollection& samples) {
    ZEV_ENTRY("ZEVPollFiling::finish", ZEV_PRIVATE);
    file(samples);
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        ZEV_TRACE_FLOW("Collection Sample Summary");
        for (const auto& count : perType)
            ZEV_TRACE_FLOW("Collection Sample Type %s with %i samples", ZEVSample::getSampleTypeInEnglish(count.first),
                           count.second);
    }
}
