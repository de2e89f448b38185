// Encoding and decoding one typical profiler sample record (a method's timings on one thread:
// fourteen numeric keys and three texts), against a memcpy of the same bytes. One run
// reports records per second and, as counters, the nanoseconds per record of each and their
// ratio (encode+decode / memcpy).
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "tests/agent/records/RecordDoubles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const int Batch = 256;

std::unique_ptr<FixtureRecord> profilerSample() {
    std::unique_ptr<FixtureRecord> sample(fixtures::makeRecord(ZEVTransportableData::Sample, fixtures::MethodSample));
    sample->set(20, 1152882309000LL);
    sample->set(21, 60000);
    sample->set(4, 4242);
    sample->set(13, 17);
    const long long timings[] = {1520, 0, 97, 3, 880, 12, 4096, 1LL << 33, 250, -1};
    for (int i = 0; i < 10; ++i) sample->set(300 + i, timings[i]);
    sample->set(1000, std::string("com.example.shop.OrderServlet"));
    sample->set(1001, std::string("doGet(Ljavax/servlet/http/HttpServletRequest;)V"));
    sample->set(1002, std::string("WebContainer : 7"));
    return sample;
}

void BM_ProfilerSampleEncodeDecode(benchmark::State& state) {
    std::unique_ptr<FixtureRecord> sample = profilerSample();
    ZEVBuffer probe;
    sample->stream(probe);
    const std::size_t bytes = probe.length();
    std::vector<char> source(probe.data(), probe.data() + bytes);
    std::vector<char> target(bytes);

    double codecNanos = 0;
    double copyNanos = 0;
    long long records = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            ZEVBuffer buffer;
            sample->stream(buffer);
            std::unique_ptr<ZEVTransportableData> decoded(ZEVTransportableData::buildFromBuffer(buffer));
            benchmark::DoNotOptimize(decoded.get());
        }
        Clock::time_point middle = Clock::now();
        for (int i = 0; i < Batch; ++i) {
            benchmark::DoNotOptimize(source.data());
            std::memcpy(target.data(), source.data(), bytes);
            benchmark::ClobberMemory();
        }
        Clock::time_point end = Clock::now();
        codecNanos += std::chrono::duration<double, std::nano>(middle - start).count();
        copyNanos += std::chrono::duration<double, std::nano>(end - middle).count();
        records += Batch;
    }
    state.SetItemsProcessed(records);
    state.SetBytesProcessed(records * static_cast<long long>(bytes));
    state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["bytes_per_record"] = static_cast<double>(bytes);
    if (records > 0 && copyNanos > 0) {
        state.counters["codec_ns"] = codecNanos / static_cast<double>(records);
        state.counters["memcpy_ns"] = copyNanos / static_cast<double>(records);
        state.counters["ratio_to_memcpy"] = codecNanos / copyNanos;
    }
}

BENCHMARK(BM_ProfilerSampleEncodeDecode);

}  // namespace

int main(int argc, char** argv) {
    ZEVAgentEnvironment environment;
    fixtures::registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
