// Encoding and decoding one typical profiler sample record (a method's usage on one thread:
// fifteen numeric keys and three texts, sample type 11, through the factory's real class),
// against a memcpy of the same bytes and against a plain decode of them (a loop of big-endian
// reads into a fixed struct, bounds-checked as the codec's). The memcpy's speed differs much
// from machine to machine, the plain decode's much less. One run reports, as counters, the
// median nanoseconds per record of each and the ratios (encode+decode / memcpy, encode+decode
// / plain decode). A second run splits the figure: the encoding alone, the decoding alone (a
// received record built into a sample and released), and the memory manager's allocation and
// release of a block of the sample's size against malloc and free, each beside the same plain
// decode.
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "bench/support/PairedTiming.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int Batch = 256;

// What the plain decode fills: the header, the numeric fields and the texts, at fixed places.
struct PlainRecord {
    unsigned encoding;
    unsigned dataType;
    unsigned sampleType;
    int numericCount;
    int stringCount;
    int numericKeys[32];
    long long numericValues[32];
    int stringKeys[8];
    unsigned stringLengths[8];
    char texts[8][256];
};

std::uint32_t readWord(const unsigned char* at) {
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

// False when the bytes end inside a field or a field does not fit the struct.
bool plainDecode(const unsigned char* bytes, std::size_t size, PlainRecord& record) {
    if (size < 8) return false;
    record.encoding = (unsigned(bytes[0]) << 8) | bytes[1];
    record.dataType = (unsigned(bytes[2]) << 8) | bytes[3];
    record.sampleType = readWord(bytes + 4);
    record.numericCount = 0;
    record.stringCount = 0;
    std::size_t at = 8;
    while (size - at >= 4) {
        const std::uint32_t type = readWord(bytes + at);
        if (type == 0) break;
        if (type == 1) {
            if (size - at < 16 || record.numericCount == 32) return false;
            record.numericKeys[record.numericCount] = static_cast<int>(readWord(bytes + at + 4));
            record.numericValues[record.numericCount++] = static_cast<long long>(
                (std::uint64_t(readWord(bytes + at + 8)) << 32) | readWord(bytes + at + 12));
            at += 16;
        } else {
            if (size - at < 12 || record.stringCount == 8) return false;
            const std::uint32_t length = readWord(bytes + at + 8);
            if (size - at - 12 < length || length >= 256) return false;
            record.stringKeys[record.stringCount] = static_cast<int>(readWord(bytes + at + 4));
            record.stringLengths[record.stringCount] = length;
            std::memcpy(record.texts[record.stringCount], bytes + at + 12, length);
            record.texts[record.stringCount++][length] = '\0';
            at += 12 + length;
        }
    }
    return true;
}

// One batch of plain decodes of the same bytes: the reference every figure is set against.
void plainDecodeBatch(const unsigned char* source, std::size_t bytes, PlainRecord& plain) {
    for (int i = 0; i < Batch; ++i) {
        benchmark::DoNotOptimize(source);
        benchmark::DoNotOptimize(plainDecode(source, bytes, plain));
        benchmark::ClobberMemory();
    }
}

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
    // The source and the target of the memcpy start pages of their own: where the heap puts
    // them otherwise decides its time (a target a little past the source, modulo the page
    // size, makes the copy's loads wait on its stores).
    constexpr std::size_t Page = 4096;
    const std::size_t span = (bytes + Page - 1) / Page * Page;
    std::vector<char> pages(2 * span + Page);
    char* const first = pages.data() + (Page - reinterpret_cast<std::uintptr_t>(pages.data()) % Page) % Page;
    char* const source = first;
    char* const target = first + span;
    std::memcpy(source, probe.data(), bytes);
    PlainRecord plain;
    if (!plainDecode(reinterpret_cast<const unsigned char*>(source), bytes, plain)) {
        state.SkipWithError("the plain decode refused the record");
        return;
    }

    PairedTiming timing;
    long long records = 0;
    // Records are encoded into one buffer, emptied for each, as a sender reuses its buffer.
    ZEVBuffer buffer;
    for (auto _ : state) {
        timing.batch(
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    buffer.reset();
                    sample->stream(buffer);
                    std::unique_ptr<ZEVTransportableData> decoded(ZEVTransportableData::buildFromBuffer(buffer));
                    benchmark::DoNotOptimize(decoded.get());
                }
            },
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    benchmark::DoNotOptimize(source);
                    std::memcpy(target, source, bytes);
                    benchmark::ClobberMemory();
                }
            },
            [&] { plainDecodeBatch(reinterpret_cast<const unsigned char*>(source), bytes, plain); });
        records += Batch;
    }
    state.SetItemsProcessed(records);
    state.SetBytesProcessed(records * static_cast<long long>(bytes));
    state.counters["bytes_per_record"] = static_cast<double>(bytes);
    timing.report(state, Batch, "codec", "memcpy", "ratio_to_memcpy");
    timing.reportSecond(state, Batch, "plain_decode", "ratio_to_plain_decode");
}

BENCHMARK(BM_ProfilerSampleEncodeDecode);

// The parts of the figure above, each timed in batches beside the plain decode.
void BM_ProfilerSampleCodecParts(benchmark::State& state) {
    std::unique_ptr<ZEVSample> sample = profilerSample();
    ZEVBuffer probe;
    sample->stream(probe);
    const std::size_t bytes = probe.length();
    std::vector<unsigned char> source(probe.data(), probe.data() + bytes);
    PlainRecord plain;
    if (!plainDecode(source.data(), bytes, plain)) {
        state.SkipWithError("the plain decode refused the record");
        return;
    }
    // A decoded record's sample is one block of about this size.
    std::size_t blockBytes = 0;
    {
        const std::size_t before = ZEVMemoryManager::currentAllocation();
        ZEVBuffer received;
        std::memcpy(received.extend(bytes), source.data(), bytes);
        std::unique_ptr<ZEVTransportableData> decoded(ZEVTransportableData::buildFromBuffer(received));
        blockBytes = ZEVMemoryManager::currentAllocation() - before;
    }
    auto plainBatch = [&] { plainDecodeBatch(source.data(), bytes, plain); };
    // The received bytes are put back into one buffer for each record; that refill is timed
    // on its own and taken off the decoding's time.
    ZEVBuffer buffer;
    auto refill = [&] {
        buffer.reset();
        std::memcpy(buffer.extend(bytes), source.data(), bytes);
    };
    PairedTiming encoding;
    PairedTiming decoding;
    PairedTiming memory;
    for (auto _ : state) {
        encoding.batch(
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    buffer.reset();
                    sample->stream(buffer);
                    benchmark::DoNotOptimize(buffer.data());
                }
            },
            plainBatch);
        decoding.batch(
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    refill();
                    std::unique_ptr<ZEVTransportableData> decoded(ZEVTransportableData::buildFromBuffer(buffer));
                    benchmark::DoNotOptimize(decoded.get());
                }
            },
            plainBatch,
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    refill();
                    benchmark::DoNotOptimize(buffer.data());
                }
            });
        memory.batch(
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    void* block = ZEVMemoryManager::operator new(blockBytes);
                    benchmark::DoNotOptimize(block);
                    ZEVMemoryManager::operator delete(block, blockBytes);
                }
            },
            [&] {
                for (int i = 0; i < Batch; ++i) {
                    void* block = std::malloc(blockBytes);
                    benchmark::DoNotOptimize(block);
                    std::free(block);
                }
            },
            plainBatch);
    }
    encoding.report(state, Batch, "encode", "plain_decode", "encode_to_plain_decode");
    decoding.report(state, Batch, "refill_and_decode", "plain_decode", "refill_and_decode_to_plain_decode");
    decoding.reportSecond(state, Batch, "refill", "refill_and_decode_to_refill");
    // The decoding's own time: the refill's taken off.
    const auto& counters = state.counters;
    if (counters.count("refill_and_decode_ns") && counters.count("refill_ns") && counters.count("plain_decode_ns")) {
        const double decodeNs = counters.at("refill_and_decode_ns").value - counters.at("refill_ns").value;
        state.counters["decode_ns"] = decodeNs;
        state.counters["decode_to_plain_decode"] = decodeNs / counters.at("plain_decode_ns").value;
    }
    memory.report(state, Batch, "block", "malloc", "block_to_malloc");
    memory.reportSecond(state, Batch, "memory_plain_decode", "block_to_plain_decode");
    state.counters["block_bytes"] = static_cast<double>(blockBytes);
}

BENCHMARK(BM_ProfilerSampleCodecParts);

}  // namespace

int main(int argc, char** argv) {
    ZEVAgentEnvironment environment;
    ZEVProfilerSamples::registerSampleClasses();
    return zevbench::runSpecified(argc, argv);
}
