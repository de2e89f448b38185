// A large application's methods as its data collector names them in a poll: class, method and
// signature of LargeApplicationNameBytes bytes each, told apart by their index; a running server
// of the benchmarks' own, which keeps its anchors as any server does; and the main of a
// benchmark program of such servers.
//
// Header only; the samples are the caller's.
#pragma once

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/protocol/ZEVProtocol.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "bench/support/QuietAgentLog.h"

#include <cstddef>
#include <memory>
#include <string>

namespace zevbench {

constexpr std::size_t LargeApplicationNameBytes = 200;

class BenchServer : public ZEVApplicationServerBase {
public:
    BenchServer() : ZEVApplicationServerBase("bench", Running, MonitoredServerType, 0) {}
};

inline std::string largeApplicationName(const char* part, std::size_t index) {
    std::string text = part + std::to_string(index) + ".";
    text.resize(LargeApplicationNameBytes, 'x');
    return text;
}

// The method of that index, as one poll's method-usage sample of process 4242.
inline std::unique_ptr<ZEVSample> largeApplicationMethod(std::size_t index) {
    std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromType(ZEVSample::MethodUsageSampleType));
    sample->saveNumericData(4, 4242);
    sample->saveNumericData(2, static_cast<long long>(index % 50 + 1));
    sample->saveStringData(10, largeApplicationName("com/example/shop/Generated", index).c_str());
    sample->saveStringData(11, largeApplicationName("handle", index).c_str());
    sample->saveStringData(320, largeApplicationName("(Ljava/lang/String;)V", index).c_str());
    return sample;
}

// The benchmarks named on the command line, with the agent's log kept out of the figures and
// the servers taking their lock as agent threads do: through the process environment.
inline int runServerBenchmarks(int argc, char** argv) {
    quietAgentLog();
    ZEVAgentEnvironment environment;
    ZEVProtocol::registerProtocol();
    ZEVProfilerSamples::registerSampleClasses();
    return runSpecified(argc, argv);
}

}  // namespace zevbench
