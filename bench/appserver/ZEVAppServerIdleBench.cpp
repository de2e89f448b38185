// The agent at rest: 50 Running servers whose profiler monitors wait for a collector that never
// connects, 50 stopped servers whose PMI monitors wake every StatisticInterval seconds (the
// argument: 60, the default, and 1) and find nothing to do, and the housekeeper. Each iteration
// sleeps one wall second and reports the process CPU time spent meanwhile as the counter
// "idle_cpu_ms_per_s" (milliseconds per wall second; keep it below 5 at the default interval).
#include "agent/appserver/ZEVApplicationServerV5.h"
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVHouseKeeper.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

const int RunningServers = 50;
const int StoppedServers = 50;

double processCpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string serverName(const char* prefix, int n) { return prefix + std::to_string(n); }

// The parameter file: the Running servers poll their collector every second once one
// connects and keep no PMI monitor; the stopped ones keep a PMI monitor of the interval.
std::string parameterFile(const std::filesystem::path& folder, long statisticInterval) {
    std::filesystem::path file = folder / "zev.xml";
    std::ofstream out(file);
    out << "<ZEVAgentConfiguration WASInstanceRoot=\"/p\">\n";
    for (int n = 0; n < RunningServers; ++n)
        out << "<MonitorAppServer Name=\"" << serverName("running", n)
            << "\" JVMProfilerSampleInterval=\"1\" StatisticInterval=\"0\"/>\n";
    for (int n = 0; n < StoppedServers; ++n)
        out << "<MonitorAppServer Name=\"" << serverName("stopped", n) << "\" StatisticInterval=\""
            << statisticInterval << "\"/>\n";
    out << "</ZEVAgentConfiguration>\n";
    return file.string();
}

void define(ZEVAgent& agent, const std::string& name, ZEVApplicationServerBase::_AppServerStatus status,
            unsigned pid) {
    auto* server = new ZEVApplicationServerV5(name.c_str(), status, ZEVApplicationServerBase::MonitoredServerType,
                                              pid, "", "", 0);
    server->init();
    agent.defineNewAppServer(server);
}

void BM_IdleAgent(benchmark::State& state) {
    char pattern[] = "/tmp/zev-idle-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    ZEVHouseKeeper::registerTask();
    std::unique_ptr<ZEVAgent> agent(new ZEVAgent(parameterFile(folder, static_cast<long>(state.range(0))).c_str()));
    for (int n = 0; n < RunningServers; ++n)
        define(*agent, serverName("running", n), ZEVApplicationServerBase::Running, 10000 + n);
    for (int n = 0; n < StoppedServers; ++n)
        define(*agent, serverName("stopped", n), ZEVApplicationServerBase::Stopped, 0);
    // Thread starts and the housekeeper's first sweep are start-up, not rest.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    double cpuMillis = 0, wallSeconds = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuMillis();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpuMillis += processCpuMillis() - cpuBefore;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    }
    state.counters["idle_cpu_ms_per_s"] = cpuMillis / wallSeconds;
    agent.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IdleAgent)->Arg(60)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZEV_BENCHMARK_MAIN();
