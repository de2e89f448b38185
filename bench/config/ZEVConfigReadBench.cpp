// Reads parameter files of 1 000, 10 000 and 100 000 attributes and reports the cost per
// attribute, and its ratio to the 1 000 case, which should stay near 1.
//
// Two shapes of file: "servers" is a large installation, one MonitorAppServer element of ten
// attributes per server; "wide" puts every attribute on one element, the worst case for a
// lookup by name. Each read is a whole readFromFile: parsing, applying every attribute to
// its set, and the printout.
#include "agent/config/ZEVConfigParms.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Keys every server element carries besides its name: known ones, so each is applied.
const char* const ServerKeys[] = {"Exclude",           "StatisticInterval",      "LogScanInterval",
                                  "RetainLogFileEvents", "RetainHistory",          "InflightThreshold",
                                  "GCCollect",         "GCPollFrequency",        "MinimumSamplingInterval"};

std::string serversFile(long attributes) {
    std::string text = "<ZEVAgentConfiguration Version=\"130\" AgentId=\"bench\">\n";
    for (long server = 0; server * 10 < attributes; ++server) {
        text += "  <MonitorAppServer Name=\"server" + std::to_string(server) + "\"";
        for (const char* key : ServerKeys) text += std::string(" ") + key + "=\"" + std::to_string(server % 97) + "\"";
        text += "/>\n";
    }
    return text + "</ZEVAgentConfiguration>\n";
}

std::string wideFile(long attributes) {
    std::string text = "<ZEVAgentConfiguration Version=\"130\">\n  <MonitorAppServer Name=\"wide\"";
    for (long i = 1; i < attributes; ++i) text += " Extra" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text + "/>\n</ZEVAgentConfiguration>\n";
}

// A parameter file in a temporary folder, removed at the end.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& text) {
        char name[] = "/tmp/zevconfigbenchXXXXXX";
        int fd = ::mkstemp(name);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
        ::close(fd);
        path = name;
    }
    ~TemporaryFile() { ::unlink(path.c_str()); }
    std::string path;
};

template <std::string (*Make)(long)>
void BM_ReadParameterFile(benchmark::State& state) {
    const long attributes = state.range(0);
    TemporaryFile file(Make(attributes));
    for (auto _ : state) {
        ZEVConfigParms parms;
        if (parms.readFromFile(file.path.c_str()) != 0) state.SkipWithError("the file was not read");
    }
    state.counters["attributes"] = static_cast<double>(attributes);
    state.SetItemsProcessed(state.iterations() * attributes);
}

BENCHMARK_TEMPLATE(BM_ReadParameterFile, serversFile)->Name("servers")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadParameterFile, wideFile)->Name("wide")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Keeps the processor time per attribute of each run to print the ratios at the end: on a
// shared machine it varies less than the elapsed time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto attributes = run.counters.find("attributes");
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration && attributes != run.counters.end())
                nanosPerAttribute[run.benchmark_name()] =
                    run.GetAdjustedCPUTime() * 1e6 / attributes->second.value;  // milliseconds per read
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanosPerAttribute;
};

}  // namespace

int main(int argc, char** argv) {
    // Each read ends with the printout of every parameter to the trace: keep it off the report.
    zevbench::quietAgentLog();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* shape : {"servers", "wide"}) {
        const auto base = reporter.nanosPerAttribute.find(std::string(shape) + "/1000");
        if (base == reporter.nanosPerAttribute.end() || base->second <= 0) continue;
        for (const char* size : {"1000", "10000", "100000"}) {
            const auto it = reporter.nanosPerAttribute.find(std::string(shape) + "/" + size);
            if (it == reporter.nanosPerAttribute.end()) continue;
            std::printf("%-8s %7s attributes %10.1f ns per attribute, ratio to 1 000 attributes %.2f\n", shape, size,
                        it->second, it->second / base->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
