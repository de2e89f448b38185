// Files one poll of method usage samples (two threads per method) with their summaries, as the
// poll files them (ZEVPollFiling: each usage sample's summary made and found among the server's
// summary anchors as the sample is filed), over 100, 1 000 and 10 000 distinct methods. The
// poll's samples are decoded from their records, as the collector connection does, with the
// large application's names of 200 bytes; every poll names the same methods, as a steady
// server's do, so the anchors are the server's own after the first.
//
// Each batch files the poll once with its summaries and once without (the same filing, no
// summary made), on the same server, so that the difference is what the summaries cost.
// Counters, per usage sample (medians of the batches): "with_summaries_ns", "without_ns",
// "with_over_without" (their quotient), "summary_ns" (their difference) and "ratio", the
// summary's cost against the 100-method case, which runs first: it stays near 1 while a
// summary is found by hash among the server's anchors (a search among them would grow
// tenfold per step).
#include "agent/appserver/ZEVPollFiling.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "bench/support/LargeApplication.h"
#include "bench/support/PairedTiming.h"
#include "platform/rw/RWOrdered.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using zevbench::BenchServer;

const int ThreadsPerMethod = 2;
const int BaseMethods = 100;
double BaseSummaryNanos = 0;

// The sample as a poll holds it: decoded from its record.
std::unique_ptr<ZEVSample> received(const ZEVSample& sent) {
    ZEVBuffer buffer;
    sent.stream(buffer);
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    auto* sample = dynamic_cast<ZEVSample*>(record.get());
    if (sample != nullptr) record.release();
    return std::unique_ptr<ZEVSample>(sample);
}

std::vector<std::unique_ptr<ZEVSample>> pollOf(int methods) {
    std::vector<std::unique_ptr<ZEVSample>> poll;
    for (int thread = 1; thread <= ThreadsPerMethod; ++thread) {
        for (int m = 0; m < methods; ++m) {
            std::unique_ptr<ZEVSample> usage = zevbench::largeApplicationMethod(static_cast<std::size_t>(m));
            usage->saveNumericData(2, thread);
            usage->saveNumericData(304, m % 7);
            usage->saveNumericData(310, 1000);
            usage->saveNumericData(321, m % 300);
            std::unique_ptr<ZEVSample> decoded = received(*usage);
            if (!decoded) return {};
            poll.push_back(std::move(decoded));
        }
    }
    return poll;
}

std::vector<ZEVSample*> copiesOf(const std::vector<std::unique_ptr<ZEVSample>>& poll) {
    std::vector<ZEVSample*> copies;
    copies.reserve(poll.size());
    for (const auto& sample : poll) copies.push_back(static_cast<ZEVSample*>(sample->clone()));
    return copies;
}

void BM_UsageSummaryAmongCallerSummaries(benchmark::State& state) {
    const int methods = static_cast<int>(state.range(0));
    const std::vector<std::unique_ptr<ZEVSample>> poll = pollOf(methods);
    if (poll.empty()) {
        state.SkipWithError("a usage sample's record did not decode");
        return;
    }
    BenchServer server;
    unsigned intervalId = 0;
    // The poll's way: the samples held in a collection, filed at its end with their summaries.
    const auto withSummaries = [&](const std::vector<ZEVSample*>& samples) {
        RWOrdered held;
        for (ZEVSample* sample : samples) held.insert(sample);
        ZEVPollFiling filing(server, ++intervalId);
        filing.finish(held);
    };
    // The same filing with no summary made.
    const auto withoutSummaries = [&](std::vector<ZEVSample*>& samples) {
        for (ZEVSample* sample : samples) server.convertAbbreviatedStringsInSample(*sample);
        server.saveSamples(samples.data(), samples.size(), ++intervalId, ZEVApplicationServerBase::WithoutSummaries);
    };
    // The first poll files the server's anchors; the timed ones find them.
    withSummaries(copiesOf(poll));
    PairedTiming timing;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ZEVSample*> first = copiesOf(poll);
        std::vector<ZEVSample*> second = copiesOf(poll);
        state.ResumeTiming();
        timing.batch([&] { withSummaries(first); }, [&] { withoutSummaries(second); });
    }
    const int perPoll = static_cast<int>(poll.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * perPoll);
    timing.report(state, perPoll, "with_summaries", "without", "with_over_without");
    const auto& counters = state.counters;
    const auto with = counters.find("with_summaries_ns");
    const auto without = counters.find("without_ns");
    if (with == counters.end() || without == counters.end()) return;
    const double summary = with->second.value - without->second.value;
    state.counters["summary_ns"] = summary;
    if (methods == BaseMethods && summary > 0) BaseSummaryNanos = summary;
    if (BaseSummaryNanos > 0) state.counters["ratio"] = summary / BaseSummaryNanos;
}

// The 100-method case runs first and is the base of the ratio.
BENCHMARK(BM_UsageSummaryAmongCallerSummaries)
    ->Arg(BaseMethods)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zevbench::runServerBenchmarks(argc, argv); }
