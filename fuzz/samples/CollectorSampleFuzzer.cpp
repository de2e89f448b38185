// Arbitrary fields of the collector's sample records. The first byte picks the sample type
// among the profiler and workload-analysis classes; the rest are the record's fields after
// its header.
// What decodes then goes through what the agent does with a sample: rates (alone and against
// a previous sample), its anchor, a clone, merging into the clone and into a history (the
// HTTP sample's own merge included), the method summaries, a rates reset and encoding.
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "platform/rw/RWSlistCollectables.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::vector<int> Types;

bool setUp() {
    TAV6_Configure("*=0");
    ZEVProfilerSamples::registerSampleClasses();
    ZEVWorkloadSamples::registerSampleClasses();
    for (const ZEVSampleClass* each : ZEVProfilerSamples::sampleClasses()) Types.push_back(each->sampleType);
    for (const ZEVSampleClass* each : ZEVWorkloadSamples::sampleClasses()) Types.push_back(each->sampleType);
    return true;
}

std::unique_ptr<ZEVSample> decode(int type, const std::uint8_t* data, std::size_t size) {
    ZEVBuffer buffer;
    buffer.streamShortInt(0);
    buffer.streamShortInt(ZEVTransportableData::Sample);
    buffer.streamInt(static_cast<unsigned long>(type));
    buffer.append(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    auto* sample = dynamic_cast<ZEVSample*>(record.get());
    if (sample != nullptr) record.release();
    return std::unique_ptr<ZEVSample>(sample);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUp();
    (void)ready;
    if (size == 0) return 0;
    const int type = Types[data[0] % Types.size()];
    std::unique_ptr<ZEVSample> sample = decode(type, data + 1, size - 1);
    if (!sample) return 0;
    std::unique_ptr<ZEVSample> previous = decode(type, data + 1, size - 1);

    std::unique_ptr<ZEVSample> copy(static_cast<ZEVSample*>(sample->clone()));
    if (!copy) __builtin_trap();
    sample->calculateRates(nullptr);
    previous->calculateRates(previous.get());
    copy->calculateRates(sample.get());
    delete sample->getResourceAnchor();
    delete copy->getResourceAnchor();

    copy->mergeSampleData(sample.get());
    copy->mergeIntoHistoricalSample(previous.get());
    if (sample->shouldCreateSummarySamples()) {
        RWSlistCollectables summaries;
        sample->createSummarizedSamples(&summaries);
        copy->createSummarizedSamples(&summaries);
        summaries.clearAndDestroy();
    }
    copy->resetRates();
    copy->calculateRates(previous.get());

    ZEVBuffer encoded;
    copy->stream(encoded);
    return 0;
}
