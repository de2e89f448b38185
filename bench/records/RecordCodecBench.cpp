// Encoding and decoding one typical profiler sample record (a method's usage on one thread:
// fifteen numeric keys and three texts, sample type 11, through the factory's real class),
// against a memcpy of the same bytes. One run reports, as counters, the median nanoseconds
// per record of each and their ratio (encode+decode / memcpy).
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "bench/support/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const int Batch = 256;

std::unique_ptr<ZEVSample> profilerSample() {
    std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromType(ZEVSample::MethodUsageSampleType));
    sample->saveNumericData(ZEVSample::SampleTimeKey, 3374213896LL);
    sample->saveNumericData(ZEVSample::IntervalKey, 60000);
    sample->saveNumericData(4, 4242);
    sample->saveNumericData(2, 17);
    const int keys[] = {314, 304, 305, 306, 307, 308, 309, 310, 315, 321, 322};
    const long long timings[] = {1520, 0, 97, 3, 880, 12, 4096, 1LL << 33, 250, 9, 31};
    for (int i = 0; i < 11; ++i) sample->saveNumericData(keys[i], timings[i]);
    sample->saveStringData(10, "com/example/shop/OrderServlet");
    sample->saveStringData(11, "doGet");
    sample->saveStringData(320, "(Ljavax/servlet/http/HttpServletRequest;Ljavax/servlet/http/HttpServletResponse;)V");
    return sample;
}

void BM_ProfilerSampleEncodeDecode(benchmark::State& state) {
    std::unique_ptr<ZEVSample> sample = profilerSample();
    ZEVBuffer probe;
    sample->stream(probe);
    const std::size_t bytes = probe.length();
    std::vector<char> source(probe.data(), probe.data() + bytes);
    std::vector<char> target(bytes);

    PairedTiming timing;
    long long records = 0;
    for (auto _ : state) {
        timing.batch(
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    ZEVBuffer buffer;
                    sample->stream(buffer);
                    std::unique_ptr<ZEVTransportableData> decoded(ZEVTransportableData::buildFromBuffer(buffer));
                    benchmark::DoNotOptimize(decoded.get());
                }
            },
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    benchmark::DoNotOptimize(source.data());
                    std::memcpy(target.data(), source.data(), bytes);
                    benchmark::ClobberMemory();
                }
            });
        records += Batch;
    }
    state.SetItemsProcessed(records);
    state.SetBytesProcessed(records * static_cast<long long>(bytes));
    state.counters["bytes_per_record"] = static_cast<double>(bytes);
    timing.report(state, Batch, "codec", "memcpy", "ratio_to_memcpy");
}

BENCHMARK(BM_ProfilerSampleEncodeDecode);

}  // namespace

int main(int argc, char** argv) {
    ZEVAgentEnvironment environment;
    ZEVProfilerSamples::registerSampleClasses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
