// Times ZEVAgent::getSamples for one server's subnode (a specific query, stored samples only)
// on a server of 1 000 anchors, first with that server alone in the registry, then for the
// last of 50 registered servers. The 50-server case reports its cost relative to the
// 1-server case as the counter "ratio": the subnode lookup goes through the registry's index,
// so it stays near 1 (a walk of the registry would grow with the servers).
#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const unsigned Anchors = 1000;
const int RequestsPerRound = 1000;

// Resource "r<n>" of the servlet type: a query naming it is specific, so the server answers
// it with one lookup and the request's cost is the road's own.
RWCString resource(unsigned n) { return RWCString("r") + std::to_string(n).c_str(); }

class NamedSample : public ZEVSample {
public:
    explicit NamedSample(unsigned n) : n(n) {}
    ZEVTransportableData* clone() const override { return new NamedSample(*this); }
    _SampleType getSampleType() const override { return ServletSampleType; }
    int isIntervalSample() const override { return 1; }
    RWCollectable* getResourceAnchor() const override { return new ZEVResourceAnchor(ServletSampleType, resource(n).data()); }
    unsigned n;
};

class BenchServer : public ZEVApplicationServerBase {
public:
    BenchServer(const std::string& name, unsigned anchors)
        : ZEVApplicationServerBase(name.c_str(), Running, MonitoredServerType, 0) {
        for (unsigned n = 1; n <= anchors; ++n) saveSample(new NamedSample(n), ZEVResourceAnchor::NormalSample, 1);
    }
    const char* getSubnodeNameSuffix() const override { return "ZEVB"; }
};

unsigned ignore(ZEVSampleCallbackParms*, const void*, const ZEVApplicationServerBase*) { return 0; }

BenchServer* define(ZEVAgent& agent, const std::string& name, unsigned anchors) {
    BenchServer* server = new BenchServer(name, anchors);
    server->init();
    agent.defineNewAppServer(server);
    return server;
}

// Nanoseconds per request of one round for the subnode.
double round(ZEVAgent& agent, const std::string& subnode, std::mt19937& rng) {
    std::uniform_int_distribution<unsigned> pick(1, Anchors);
    std::vector<std::unique_ptr<ZEVResourceAnchor>> queries;
    for (int i = 0; i < RequestsPerRound; ++i)
        queries.emplace_back(new ZEVResourceAnchor(ZEVSample::ServletSampleType, resource(pick(rng)).data()));
    auto start = std::chrono::steady_clock::now();
    for (const auto& query : queries)
        benchmark::DoNotOptimize(agent.getSamples(&ignore, nullptr, subnode.c_str(), query.get(),
                                                  ZEVAgent::CurrentSamples, ZEVAgent::StoredSamplesOnly));
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / RequestsPerRound;
}

void BM_GetSamplesBySubnode(benchmark::State& state) {
    const int servers = static_cast<int>(state.range(0));
    // No parameter file: the registry is all this needs of the agent.
    std::unique_ptr<ZEVAgent> agent(new ZEVAgent("/nonexistent/zev-bench.xml"));
    std::string alone = define(*agent, "alone", Anchors)->getSubnodeName();
    std::string last = alone;
    for (int i = 1; i < servers; ++i)
        last = define(*agent, "server" + std::to_string(i), i + 1 == servers ? Anchors : 1)->getSubnodeName();
    std::mt19937 rng(17);
    double nanos = 0, aloneNanos = 0;
    for (auto _ : state) {
        nanos += round(*agent, last, rng);
        if (servers > 1) {
            state.PauseTiming();
            aloneNanos += round(*agent, alone, rng);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * RequestsPerRound);
    state.counters["ns_per_request"] = nanos / static_cast<double>(state.iterations());
    if (servers > 1 && aloneNanos > 0) state.counters["ratio"] = nanos / aloneNanos;
}

}  // namespace

BENCHMARK(BM_GetSamplesBySubnode)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);
ZEV_BENCHMARK_MAIN();
