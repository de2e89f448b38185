// Keeps the agent's log and trace lines out of a benchmark's report, so that what it prints is
// its figures. The lines go to "agent.log" in a private folder of the temporary directory
// (TMPDIR, else /tmp), removed with its file when the program ends normally. A ZEV_TRACE_FILE
// set by the caller, to keep the lines, is left as it is.
//
// Call quietAgentLog() first thing in main, before the agent runs; ZEV_BENCHMARK_MAIN() is
// BENCHMARK_MAIN() with that call. Not thread-safe: it changes the environment.
#pragma once

#include "platform/services/TAV6.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zevbench {

inline void quietAgentLog() {
    const char* chosen = std::getenv("ZEV_TRACE_FILE");
    if (chosen && *chosen) return;
    static std::string folder;
    static std::string file;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zev-bench-XXXXXX";
    if (!mkdtemp(&pattern[0])) return;  // the lines stay on standard error
    folder = pattern;
    file = folder + "/agent.log";
    setenv("ZEV_TRACE_FILE", file.c_str(), 1);
    TAV6_Reload();
    std::atexit([] {
        unlink(file.c_str());
        rmdir(folder.c_str());
    });
}

// Runs the benchmarks the command line names, as BENCHMARK_MAIN does; 1 for an unknown argument.
inline int runSpecified(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace zevbench

#define ZEV_BENCHMARK_MAIN()                                                                       \
    int main(int argc, char** argv) {                                                              \
        zevbench::quietAgentLog();                                                                 \
        return zevbench::runSpecified(argc, argv);                                                 \
    }                                                                                              \
    int main(int, char**)
