// Files samples into 1 000, 10 000 and 100 000 thread anchors of one server and reports
// the cost per sample, and its ratio to the 1 000 case, which should stay near 1.
//
// Each filing does what a server does for a profiler sample: the sample builds the anchor
// of its resource, the store finds the equal filed anchor by hash and isEqual, the sample
// goes to saveNewSample and the probe anchor is deleted. The store is a hash table that
// doubles its buckets whenever it holds more than two anchors per bucket; the anchors'
// hash values are those the store indexes by (hash()).
#include "agent/anchors/ZEVThreadAnchor.h"
#include "platform/rw/RWHashTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A thread sample as the filing path sees it: interval data with nothing to merge.
class FilingSample : public ZEVSample {
public:
    ZEVTransportableData* clone() const override { return new FilingSample(*this); }
    _SampleType getSampleType() const override { return ThreadSampleType; }
    int isIntervalSample() const override { return 1; }
};

class GrowingStore {
public:
    GrowingStore() : table(64) {}
    ~GrowingStore() { table.clearAndDestroy(); }

    ZEVResourceAnchor* find(const ZEVResourceAnchor& probe) const {
        return static_cast<ZEVResourceAnchor*>(table.find(&probe));
    }
    void insert(ZEVResourceAnchor* anchor) {
        table.insert(anchor);
        if (table.entries() > 2 * table.buckets()) table.resize(2 * table.buckets());
    }

private:
    RWHashTable table;
};

const int FilingsPerIteration = 1000;
const unsigned ProcessId = 4711;

void BM_FileSamples(benchmark::State& state) {
    const unsigned anchors = static_cast<unsigned>(state.range(0));
    GrowingStore store;
    for (unsigned thread = 1; thread <= anchors; ++thread) {
        ZEVThreadAnchor* anchor = new ZEVThreadAnchor(ProcessId, thread);
        anchor->setCollectHistorical(0);
        store.insert(anchor);
    }
    std::mt19937 rng(anchors);
    std::uniform_int_distribution<unsigned> pick(1, anchors);
    std::vector<unsigned> threads(FilingsPerIteration);
    unsigned interval = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (unsigned& t : threads) t = pick(rng);
        std::vector<ZEVSample*> samples(FilingsPerIteration);
        for (ZEVSample*& s : samples) s = new FilingSample();
        state.ResumeTiming();
        ++interval;
        for (int i = 0; i < FilingsPerIteration; ++i) {
            ZEVThreadAnchor* probe = new ZEVThreadAnchor(ProcessId, threads[i]);
            ZEVResourceAnchor* filed = store.find(*probe);
            if (filed != nullptr) {
                delete probe;
            } else {
                store.insert(probe);
                filed = probe;
            }
            filed->saveNewSample(samples[i], interval);
        }
    }
    state.SetItemsProcessed(state.iterations() * FilingsPerIteration);
}

BENCHMARK(BM_FileSamples)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Keeps the time per sample of each run to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                nanosPerSample[run.benchmark_name()] =
                    run.GetAdjustedRealTime() * 1000.0 / FilingsPerIteration;  // microseconds per iteration
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanosPerSample;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.nanosPerSample.find("BM_FileSamples/1000");
    if (base != reporter.nanosPerSample.end() && base->second > 0) {
        for (const char* name : {"BM_FileSamples/1000", "BM_FileSamples/10000", "BM_FileSamples/100000"}) {
            const auto it = reporter.nanosPerSample.find(name);
            if (it == reporter.nanosPerSample.end()) continue;
            std::printf("%-24s %8.1f ns per sample, ratio to 1 000 anchors %.2f\n", name, it->second,
                        it->second / base->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
