// Files samples into 1 000, 10 000 and 100 000 thread anchors of one server and reports
// the cost per sample, and its ratio to the 1 000 case, which should stay near 1; then the
// 100 000 and the 1 000 case side by side in one run, with the ratio of their medians.
//
// Each filing does what a server does for a profiler sample: the sample builds the anchor
// of its resource, the store finds the equal filed anchor by hash and isEqual, the sample
// goes to saveNewSample and the probe anchor is deleted. A server files a poll's samples
// together (saveSamples): in groups whose index slots, anchors and held samples are asked
// of the memory first (ZEVResourceAnchor::prefetchFilings), and so do these rounds; the
// side-by-side case also times samples filed one by one, as saveSample files a single one
// ("ratio_one_by_one"). The store is a hash table that doubles its buckets whenever it
// holds more than two anchors per bucket; the anchors' hash values are those the store
// indexes by (hash()).
#include "agent/anchors/ZEVThreadAnchor.h"
#include "bench/support/QuietAgentLog.h"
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

    const RWHashTable& index() const { return table; }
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
    // Files the prepared samples as one interval, as a server files a poll's samples, or
    // one by one.
    void file(bool grouped = true) {
        ++interval;
        const std::size_t group = grouped ? ZEVResourceAnchor::FilingGroup : 1;
        ZEVResourceAnchor* probes[ZEVResourceAnchor::FilingGroup];
        const RWHashTable* stores[ZEVResourceAnchor::FilingGroup];
        for (std::size_t first = 0; first < samples.size(); first += group) {
            const std::size_t size = std::min(group, samples.size() - first);
            for (std::size_t i = 0; i < size; ++i) {
                probes[i] = new ZEVThreadAnchor(ProcessId, threads[first + i]);
                stores[i] = &store.index();
            }
            if (grouped) ZEVResourceAnchor::prefetchFilings(probes, stores, size);
            for (std::size_t i = 0; i < size; ++i) fileOne(probes[i], samples[first + i]);
        }
    }

private:
    void fileOne(ZEVResourceAnchor* probe, ZEVSample* sample) {
        ZEVResourceAnchor* filed = store.find(*probe);
        if (filed != nullptr) {
            delete probe;
        } else {
            store.insert(probe);
            filed = probe;
        }
        filed->saveNewSample(sample, interval);
    }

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
// the separate runs above; then the same for samples filed one by one. The small store files
// an untimed round first, so that it is timed as warm as in its own run and not as the large
// round left the caches.
void BM_FileSamplesSideBySide(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    FilingRound large(100000);
    FilingRound small(1000);
    // Nanoseconds per sample of each timed round: [grouped or one by one][large or small].
    std::vector<double> nanos[2][2];
    auto timed = [](FilingRound& round, bool grouped, std::vector<double>& kept) {
        round.prepare();
        const Clock::time_point start = Clock::now();
        round.file(grouped);
        kept.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                       FilingsPerIteration);
    };
    for (auto _ : state) {
        for (int mode = 0; mode < 2; ++mode) {
            const bool grouped = mode == 0;
            timed(large, grouped, nanos[mode][0]);
            small.prepare();
            small.file(grouped);
            timed(small, grouped, nanos[mode][1]);
        }
    }
    auto median = [](std::vector<double>& kept) {
        const auto middle = kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2);
        std::nth_element(kept.begin(), middle, kept.end());
        return *middle;
    };
    state.SetItemsProcessed(state.iterations() * 6 * FilingsPerIteration);
    if (nanos[0][0].empty()) return;
    const char* const suffix[2] = {"", "_one_by_one"};
    for (int mode = 0; mode < 2; ++mode) {
        const double largeMedian = median(nanos[mode][0]);
        const double smallMedian = median(nanos[mode][1]);
        state.counters[std::string("ns_per_sample_100000") + suffix[mode]] = largeMedian;
        state.counters[std::string("ns_per_sample_1000") + suffix[mode]] = smallMedian;
        if (smallMedian > 0) state.counters[std::string("ratio") + suffix[mode]] = largeMedian / smallMedian;
    }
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
    zevbench::quietAgentLog();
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
