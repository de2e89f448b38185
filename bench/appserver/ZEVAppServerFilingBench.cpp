// Times one server's saveSample, saveSamples (a poll's samples filed together) and a
// specific-query returnSamples with 1 000 and 100 000 thread anchors of one type. The
// 100 000-anchor cases also time the 1 000-anchor server in the same run and report the
// cost ratio as the counter "ratio": the per-type hash tables grow, so it stays near 1 (a
// linear store would give about 100).
//
// saveSamples_new_names files polls of 20 000 threads never seen before, ten polls in all,
// into a server that starts empty: the anchors stop at the per-type bound (100 000) and so
// does what the server holds. Counters: "held_mib_at_bound" (the memory manager's bytes in use
// once the bound is reached), "growth_after_bound_mib" (what the polls after it added),
// "anchors" and "dropped" at the end, and "rss_mib" (the process's resident size).
//
// saveSamples_ordinary_methods files three polls of 20 000 methods never seen before, class,
// method and signature of 200 bytes each, with their summaries, into a server that keeps the
// history of every kind, as a large application's first polls bring them. Counters: "methods"
// and "summaries" filed, "dropped", "charged_kib_per_anchor" (what the server's budget counts
// for a method or a summary), "held_kib_per_anchor" (the allocator's bytes in use per
// method or summary) and "rss_mib"; with names of 4 000 bytes, what the budget holds them to.
// Then one steady poll names every method again: "steady_poll_above_floor_mib" is the most the
// allocator held during it beyond what it held before it (the server's floor).
#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/appserver/ZEVPollFiling.h"
#include "agent/samples/profiler/ZEVMethodUsageSample.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "bench/support/QuietAgentLog.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/rw/RWOrdered.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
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

constexpr double Mib = 1024.0 * 1024.0;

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

// The process's resident size in MiB, from /proc/self/status (0 where there is none).
double residentMib() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
    return 0;
}

void BM_NewNamesPastTheBound(benchmark::State& state) {
    constexpr unsigned PollSize = 20000;
    constexpr int Polls = 10;
    for (auto _ : state) {
        BenchServer server(0);
        const double start = static_cast<double>(ZEVMemoryManager::currentAllocation());
        double atBound = 0;
        unsigned named = 0;
        for (int poll = 1; poll <= Polls; ++poll) {
            std::vector<ZEVSample*> samples;
            samples.reserve(PollSize);
            for (unsigned i = 0; i < PollSize; ++i) samples.push_back(new ThreadSample(++named));
            server.saveSamples(samples.data(), samples.size(), static_cast<unsigned>(poll));
            if (atBound == 0 && server.getResourceAnchorTable().tableFor(ZEVSample::ThreadSampleType).entries() >=
                                    ZEVResourceAnchorTable::MaxAnchorsPerType)
                atBound = static_cast<double>(ZEVMemoryManager::currentAllocation());
        }
        const double end = static_cast<double>(ZEVMemoryManager::currentAllocation());
        state.counters["held_mib_at_bound"] = (atBound - start) / Mib;
        state.counters["growth_after_bound_mib"] = (end - atBound) / Mib;
        state.counters["anchors"] =
            static_cast<double>(server.getResourceAnchorTable().tableFor(ZEVSample::ThreadSampleType).entries());
        state.counters["dropped"] =
            static_cast<double>(server.getResourceAnchorTable().refusedAtBound(ZEVSample::ThreadSampleType));
        state.counters["rss_mib"] = residentMib();
    }
}
BENCHMARK(BM_NewNamesPastTheBound)->Name("saveSamples_new_names")->Iterations(1)->Unit(benchmark::kMillisecond);

// A server that keeps the history of every data source, as the default configuration has it.
class HistoryServer : public ZEVApplicationServerBase {
public:
    HistoryServer() : ZEVApplicationServerBase("bench", Running, MonitoredServerType, 0) { historicalCollection = 0x7F; }
};

// The allocator's bytes in use.
double heldBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// A method usage sample of the ordinary application: the method's number names its class,
// method and signature, each `nameBytes` long.
ZEVSample* ordinaryMethod(unsigned method, std::size_t nameBytes) {
    const std::string tag = std::to_string(method) + ".";
    std::string texts[3];
    for (std::string& text : texts) {
        text = "com.acme.app.m" + tag;
        text.resize(nameBytes, 'x');
    }
    ZEVSample* sample = ZEVMethodUsageSample::createWithTextRoom(3 * (nameBytes + 1));
    sample->saveNumericData(4, ProcessId);
    sample->saveNumericData(2, 2);
    sample->saveStringData(10, texts[0].c_str());
    sample->saveStringData(11, texts[1].c_str());
    sample->saveStringData(320, texts[2].c_str());
    return sample;
}

void BM_OrdinaryMethods(benchmark::State& state) {
    constexpr unsigned PollSize = 20000;
    constexpr int Polls = 3;
    const std::size_t NameBytes = static_cast<std::size_t>(state.range(0));
    constexpr int Method = ZEVSample::MethodUsageSampleType, Summary = 37;
    for (auto _ : state) {
        auto server = std::make_unique<HistoryServer>();
        ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
        const double start = heldBytes();
        unsigned named = 0;
        for (int poll = 1; poll <= Polls; ++poll) {
            std::vector<ZEVSample*> samples;
            samples.reserve(PollSize);
            for (unsigned i = 0; i < PollSize; ++i) samples.push_back(ordinaryMethod(++named, NameBytes));
            // Filed as a poll files what it received, summaries and all.
            RWOrdered received;
            for (ZEVSample* sample : samples) received.insert(sample);
            ZEVPollFiling(*server, static_cast<unsigned>(poll)).finish(received);
        }
        const double methods = static_cast<double>(anchors.tableFor(Method).entries());
        state.counters["methods"] = methods;
        state.counters["summaries"] = static_cast<double>(anchors.tableFor(Summary).entries());
        state.counters["dropped"] = static_cast<double>(anchors.refusedOverBudget(Method) + anchors.refusedAtBound(Method) +
                                                        anchors.refusedOverBudget(Summary) + anchors.refusedAtBound(Summary));
        const double filed = methods + static_cast<double>(anchors.tableFor(Summary).entries());
        state.counters["charged_kib_per_anchor"] = static_cast<double>(anchors.retainedBytes(ZEVResourceAnchorTable::CollectorBudget)) / 1024 / filed;
        state.counters["held_kib_per_anchor"] = (heldBytes() - start) / 1024 / filed;
        state.counters["rss_mib"] = residentMib();

        // A steady poll: every method named again, arriving as a stream does and filed as it
        // arrives. What it holds beyond the server's floor is what a steady large server's peak
        // adds in every poll; read every 1 000 samples and once more before the poll's end.
        const double floor = heldBytes();
        double peak = floor;
        {
            ZEVPollFiling filing(*server, static_cast<unsigned>(Polls + 1));
            RWOrdered received;
            for (unsigned method = 1; method <= named; ++method) {
                ZEVSample* sample = ordinaryMethod(method, NameBytes);
                received.insert(sample);
                filing.held(received, 3 * NameBytes + 64);
                if (method % 1000 == 0) peak = std::max(peak, heldBytes());
            }
            peak = std::max(peak, heldBytes());
            filing.finish(received);
            peak = std::max(peak, heldBytes());
        }
        state.counters["steady_poll_above_floor_mib"] = (peak - floor) / Mib;
    }
}
BENCHMARK(BM_OrdinaryMethods)->Name("saveSamples_ordinary_methods")->Arg(200)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    zevbench::quietAgentLog();
    // Servers take their lock as agent threads do: through the process environment.
    ZEVAgentEnvironment environment;
    return zevbench::runSpecified(argc, argv);
}
