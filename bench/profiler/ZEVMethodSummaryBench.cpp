// Summarises one poll of method usage samples (two threads per method) over 100, 1 000 and
// 10 000 distinct methods, as a server does: the poll's samples are decoded from their
// records, each usage sample adds itself to its method's summary in the poll's anchor list,
// and the list is destroyed at the end of the poll. The counter "ratio" is the cost per usage
// sample against the 100-method case; it stays near 1 because the list finds a method's
// anchor by hash (a search of the list would grow tenfold per step).
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/samples/profiler/ZEVMethodSummaryAnchorList.h"
#include "agent/samples/profiler/ZEVMethodUsageSample.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

const int ThreadsPerMethod = 2;
double BaseNanosPerSample = 0;

// The sample as a poll holds it: decoded from its record, as the collector connection does.
std::unique_ptr<ZEVSample> received(const ZEVSample& sent) {
    ZEVBuffer buffer;
    sent.stream(buffer);
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    auto* sample = dynamic_cast<ZEVSample*>(record.get());
    if (sample != nullptr) record.release();
    return std::unique_ptr<ZEVSample>(sample);
}

std::vector<std::unique_ptr<ZEVSample>> pollOf(int methods) {
    std::vector<std::unique_ptr<ZEVSample>> poll;
    for (int thread = 1; thread <= ThreadsPerMethod; ++thread) {
        for (int m = 0; m < methods; ++m) {
            std::unique_ptr<ZEVSample> usage(ZEVSample::buildFromType(ZEVSample::MethodUsageSampleType));
            usage->saveNumericData(4, 4242);
            usage->saveNumericData(2, thread);
            usage->saveNumericData(304, m % 7);
            usage->saveNumericData(310, 1000);
            usage->saveNumericData(321, m % 300);
            usage->saveStringData(10, ("com/example/shop/Service" + std::to_string(m / 10)).c_str());
            usage->saveStringData(11, ("handle" + std::to_string(m)).c_str());
            usage->saveStringData(320, "(Ljava/lang/String;)V");
            std::unique_ptr<ZEVSample> decoded = received(*usage);
            if (!decoded) return {};
            poll.push_back(std::move(decoded));
        }
    }
    return poll;
}

void BM_SummariseOnePoll(benchmark::State& state) {
    const int methods = static_cast<int>(state.range(0));
    const std::vector<std::unique_ptr<ZEVSample>> poll = pollOf(methods);
    if (poll.empty()) {
        state.SkipWithError("a usage sample's record did not decode");
        return;
    }
    double nanos = 0;
    long long samples = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ZEVMethodSummaryAnchorList summaries;
        for (const auto& usage : poll) usage->createSummarizedSamples(&summaries);
        benchmark::DoNotOptimize(summaries.entries());
        summaries.clearAndDestroy();
        nanos += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        samples += static_cast<long long>(poll.size());
    }
    state.SetItemsProcessed(samples);
    const double perSample = samples > 0 ? nanos / static_cast<double>(samples) : 0;
    if (methods == 100) BaseNanosPerSample = perSample;
    state.counters["ns_per_sample"] = perSample;
    if (BaseNanosPerSample > 0) state.counters["ratio"] = perSample / BaseNanosPerSample;
}

// The 100-method case runs first and is the base of the ratio.
BENCHMARK(BM_SummariseOnePoll)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    zevbench::quietAgentLog();
    ZEVProfilerSamples::registerSampleClasses();
    return zevbench::runSpecified(argc, argv);
}
