// Files samples into 1 000, 10 000 and 100 000 thread anchors of one server and reports
// the cost per sample, and its ratio to the 1 000 case, which should stay near 1; then the
// 100 000 and the 1 000 case side by side in one run, with the ratio of their medians.
//
// Each filing does what a server does for a profiler sample: the sample builds the anchor
// of its resource, the store finds the equal filed anchor by hash and isEqual, the sample
// goes to saveNewSample and the probe anchor is deleted. The store is a hash table that
// doubles its buckets whenever it holds more than two anchors per bucket; the anchors'
// hash values are those the store indexes by (hash()).
#include "agent/anchors/ZEVThreadAnchor.h"
#include "platform/rw/RWHashTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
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

// A store of `anchors` thread anchors and what one round of filings into it needs.
class FilingRound {
public:
    explicit FilingRound(unsigned anchors) : anchors(anchors), rng(anchors), pick(1, anchors) {
        for (unsigned thread = 1; thread <= anchors; ++thread) {
            ZEVThreadAnchor* anchor = new ZEVThreadAnchor(ProcessId, thread);
            anchor->setCollectHistorical(0);
            store.insert(anchor);
        }
    }

    // Picks the threads of the next round and makes its samples (not part of the filing).
    void prepare() {
        for (unsigned& t : threads) t = pick(rng);
        for (ZEVSample*& s : samples) s = new FilingSample();
    }
    // Files the prepared samples as one interval.
    void file() {
        ++interval;
        for (int i = 0; i < FilingsPerIteration; ++i) {
            ZEVThreadAnchor* probe = new ZEVThreadAnchor(ProcessId, threads[static_cast<std::size_t>(i)]);
            ZEVResourceAnchor* filed = store.find(*probe);
            if (filed != nullptr) {
                delete probe;
            } else {
                store.insert(probe);
                filed = probe;
            }
            filed->saveNewSample(samples[static_cast<std::size_t>(i)], interval);
        }
    }

private:
    const unsigned anchors;
    GrowingStore store;
    std::mt19937 rng;
    std::uniform_int_distribution<unsigned> pick;
    std::vector<unsigned> threads = std::vector<unsigned>(FilingsPerIteration);
    std::vector<ZEVSample*> samples = std::vector<ZEVSample*>(FilingsPerIteration);
    unsigned interval = 1;
};

void BM_FileSamples(benchmark::State& state) {
    FilingRound round(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        round.prepare();
        state.ResumeTiming();
        round.file();
    }
    state.SetItemsProcessed(state.iterations() * FilingsPerIteration);
}

// The 100 000 and the 1 000 case round after round in one run, each round's time kept: the
// medians and their ratio ("ratio"), which a busy machine moves much less than the ratio of
// the separate runs above. The small store files an untimed round first, so that it is timed
// as warm as in its own run and not as the large round left the caches.
void BM_FileSamplesSideBySide(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    FilingRound large(100000);
    FilingRound small(1000);
    std::vector<double> largeNanos;
    std::vector<double> smallNanos;
    auto timed = [](FilingRound& round, std::vector<double>& nanos) {
        round.prepare();
        const Clock::time_point start = Clock::now();
        round.file();
        nanos.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                        FilingsPerIteration);
    };
    for (auto _ : state) {
        timed(large, largeNanos);
        small.prepare();
        small.file();
        timed(small, smallNanos);
    }
    auto median = [](std::vector<double>& nanos) {
        const auto middle = nanos.begin() + static_cast<std::ptrdiff_t>(nanos.size() / 2);
        std::nth_element(nanos.begin(), middle, nanos.end());
        return *middle;
    };
    state.SetItemsProcessed(state.iterations() * 3 * FilingsPerIteration);
    if (largeNanos.empty()) return;
    const double largeMedian = median(largeNanos);
    const double smallMedian = median(smallNanos);
    state.counters["ns_per_sample_100000"] = largeMedian;
    state.counters["ns_per_sample_1000"] = smallMedian;
    if (smallMedian > 0) state.counters["ratio"] = largeMedian / smallMedian;
}

BENCHMARK(BM_FileSamples)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileSamplesSideBySide)->Unit(benchmark::kMicrosecond);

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
