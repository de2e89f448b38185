// One poll round of the PMI data collector: for each server of the cell, an EPMAllPMIData
// request through the real collector thread, the real JVM and the simulated client, each
// sample filed into its server. Cells of 1, 10 and 50 servers (the simulated cell grows by its
// state file); the cost per server at 50 against 1 is the counter ratio_50_to_1, which should
// stay below 1.5: nothing in a round may grow with the number of servers.
#include "FakeAgentTasks.h"
#include "PmiAgentHome.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/core/ZEVAgent.h"
#include "agent/pmi/DiscoverServersRequest.h"
#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/pmi/ZEVPMICollector.h"
#include "agent/websphere/ZEVWASConfigServices.h"
#include "bench/support/QuietAgentLog.h"
#include "platform/framework/FrameworkTest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {
typedef ZEVEPMDataCollector::EPMCollectionRequest Request;

std::string dir;
std::unique_ptr<ZEVAgent> agent;
std::map<int, double> nanosecondsPerServer;

std::string serverName(int i) { return i == 0 ? "server1" : i == 1 ? "server2" : "sim" + std::to_string(i + 1); }

void startAgent() {
    dir = preparePmiAgentHome("zevpmibench", ZEV_SIM_DIR, ZEV_PMI_MESSAGES_DIR);
    FrameworkTest::Reset();
    FakeAgentTasks::install("6.1.0.0");
    ZEVWASConfigServices::registerServices();
    ZEVPMICollector::registerTasks();
    std::string was = std::string(ZEV_SIM_DIR) + "/was/was61";
    std::ofstream(dir + "/zev.xml") << "<ZEVAgentConfiguration WASAppServerRoot=\"" << was
                                    << "\" WASInstanceRoot=\"" << was << "/profiles/AppSrv01\" JVMExtraOptions=\""
                                    << "-Dzev.standin.state=" << dir << "/zevsim.state\" "
                                    << "DefaultStatisticInterval=\"3600\"/>\n";
    agent.reset(new ZEVAgent((dir + "/zev.xml").c_str()));
}

// Grows the cell to n running servers and has the collector discover them. Once the state file
// exists it is the cell's whole record, so server1 and server2 are written too: a server it does
// not name is stopped and answers no data, which would make the one-server round measure nothing.
void growCell(int n) {
    std::ofstream state(dir + "/zevsim.state");
    for (int i = 0; i < n; ++i) state << serverName(i) << " 3 " << 10000 + i << " 1103039000000\n";
    state.close();
    ZEVEPMDataCollector::DiscoverServersRequest discover;
    agent->getEPMDataCollector()->startProcessing(discover);
    while (RWCollectable* item = discover.get()) delete item;
}

void BM_PollRound(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    growCell(n);
    std::vector<ZEVApplicationServerBase*> servers;
    for (int i = 0; i < n; ++i) {
        ZEVApplicationServerBase* server = agent->findAppServer(serverName(i).c_str());
        if (!server) {
            state.SkipWithError("a server of the cell was not discovered");
            return;
        }
        servers.push_back(server);
    }
    ZEVEPMDataCollector* collector = agent->getEPMDataCollector();
    unsigned interval = 1;
    std::chrono::nanoseconds spent{0};
    bool emptyRound = false;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ++interval;
        for (int i = 0; i < n; ++i) {
            Request request(Request::EPMAllPMIData, serverName(i).c_str());
            collector->startProcessing(request);
            bool answered = false;
            while (RWCollectable* item = request.get()) {
                answered = true;
                auto* sample = static_cast<ZEVSample*>(item);
                // The server's own sample is filed by its monitor after the roll-up.
                if (sample->getSampleType() == 1)
                    delete sample;
                else
                    servers[i]->saveSample(sample, ZEVResourceAnchor::NormalSample, interval);
            }
            if (!answered) emptyRound = true;
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    // A server that answers no samples costs a fraction of one that does: the ratio would compare
    // unlike rounds.
    if (emptyRound) {
        state.SkipWithError("a server of the cell answered no samples");
        return;
    }
    double perServer = static_cast<double>(spent.count()) / static_cast<double>(state.iterations()) / n;
    nanosecondsPerServer[n] = perServer;
    state.counters["ns_per_server"] = perServer;
}
BENCHMARK(BM_PollRound)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Ratio(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nanosecondsPerServer.size());
    if (nanosecondsPerServer.count(1) && nanosecondsPerServer.count(50))
        state.counters["ratio_50_to_1"] = nanosecondsPerServer[50] / nanosecondsPerServer[1];
}
BENCHMARK(BM_Ratio)->Iterations(1);
}  // namespace

int main(int argc, char** argv) {
    zevbench::quietAgentLog();
    benchmark::Initialize(&argc, argv);
    startAgent();
    if (!agent || !agent->isInitializationOK() || !agent->getEPMDataCollector()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    agent.reset();
    fs::remove_all(dir);
    return 0;
}
