// Times one server's saveSample, saveSamples (a poll's samples filed together) and a
// specific-query returnSamples with 1 000 and 100 000 thread anchors of one type. The
// 100 000-anchor cases also time the 1 000-anchor server in the same run and report the
// cost ratio as the counter "ratio": the per-type hash tables grow, so it stays near 1 (a
// linear store would give about 100).
#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const unsigned ProcessId = 4711;
const int OperationsPerRound = 1000;

// A thread anchor with its resource name set, as a query must have to be specific (an
// empty name is the wildcard, which turns the query into a walk of the type's table).
class NamedThreadAnchor : public ZEVThreadAnchor {
public:
    explicit NamedThreadAnchor(unsigned thread) : ZEVThreadAnchor(ProcessId, thread) {
        resourceName = RWCString("thread-") + std::to_string(thread).c_str();
    }
};

class ThreadSample : public ZEVSample {
public:
    explicit ThreadSample(unsigned thread) : thread(thread) {}
    ZEVTransportableData* clone() const override { return new ThreadSample(*this); }
    _SampleType getSampleType() const override { return ThreadSampleType; }
    int isIntervalSample() const override { return 1; }
    RWCollectable* getResourceAnchor() const override { return new NamedThreadAnchor(thread); }
    unsigned thread;
};

class BenchServer : public ZEVApplicationServerBase {
public:
    explicit BenchServer(unsigned anchors) : ZEVApplicationServerBase("bench", Running, MonitoredServerType, 0) {
        for (unsigned thread = 1; thread <= anchors; ++thread)
            saveSample(new ThreadSample(thread), ZEVResourceAnchor::NormalSample, 1);
    }
};

unsigned ignore(ZEVSampleCallbackParms*, const void*, const ZEVApplicationServerBase*) { return 0; }

// Nanoseconds per operation of one round on the server: an operation for each of
// OperationsPerRound threads picked at random.
template <class Operation>
double round(BenchServer& server, unsigned anchors, std::mt19937& rng, Operation operation) {
    std::uniform_int_distribution<unsigned> pick(1, anchors);
    std::vector<unsigned> threads(OperationsPerRound);
    for (unsigned& t : threads) t = pick(rng);
    auto start = std::chrono::steady_clock::now();
    operation(server, threads);
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / OperationsPerRound;
}

void fileEach(BenchServer& server, const std::vector<unsigned>& threads) {
    for (unsigned thread : threads)
        server.saveSample(new ThreadSample(thread), ZEVResourceAnchor::NormalSample, 2);
}

void fileTogether(BenchServer& server, const std::vector<unsigned>& threads) {
    std::vector<ZEVSample*> samples;
    samples.reserve(threads.size());
    for (unsigned thread : threads) samples.push_back(new ThreadSample(thread));
    server.saveSamples(samples.data(), samples.size(), 2);
}

void returnEach(BenchServer& server, const std::vector<unsigned>& threads) {
    for (unsigned thread : threads) {
        NamedThreadAnchor query(thread);
        benchmark::DoNotOptimize(server.returnSamples(&ignore, nullptr, &query, ZEVResourceAnchor::NormalSample));
    }
}

template <void (*Operation)(BenchServer&, const std::vector<unsigned>&)>
void BM_Server(benchmark::State& state) {
    const unsigned anchors = static_cast<unsigned>(state.range(0));
    BenchServer server(anchors);
    std::unique_ptr<BenchServer> small;
    if (anchors > 1000) small.reset(new BenchServer(1000));
    std::mt19937 rng(anchors);
    double nanos = 0, smallNanos = 0;
    for (auto _ : state) {
        nanos += round(server, anchors, rng, Operation);
        if (small) {
            state.PauseTiming();
            smallNanos += round(*small, 1000, rng, Operation);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * OperationsPerRound);
    state.counters["ns_per_op"] = nanos / static_cast<double>(state.iterations());
    if (small && smallNanos > 0) state.counters["ratio"] = nanos / smallNanos;
}

BENCHMARK_TEMPLATE(BM_Server, fileEach)->Name("saveSample")->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Server, fileTogether)->Name("saveSamples")->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Server, returnEach)->Name("returnSamples_specific")->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    zevbench::quietAgentLog();
    // Servers take their lock as agent threads do: through the process environment.
    ZEVAgentEnvironment environment;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
