// What the collector-sample tests share: frames built with the test peer's own encoder and
// decoded through the agent's record decoder, the fields a sample encodes back (read with
// the peer's strict reader), and a frame of every key of a described class.
#pragma once

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVSampleClass.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/services/TAV6.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace samplekit {

using zevtest::Bytes;
using zevtest::WireWriter;

// A sample type's header, ready for fields.
inline WireWriter frameOf(int type) {
    WireWriter w;
    w.header(0, 2, static_cast<std::uint32_t>(type));
    return w;
}

// The record the decoder builds from the payload, as a sample (null when it builds none).
inline std::unique_ptr<ZEVSample> decode(const WireWriter& w) {
    ZEVBuffer buffer;
    buffer.append(reinterpret_cast<const char*>(w.bytes().data()), w.bytes().size());
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    auto* sample = dynamic_cast<ZEVSample*>(record.get());
    if (sample != nullptr) record.release();
    return std::unique_ptr<ZEVSample>(sample);
}

// The fields of a payload, by key.
struct Fields {
    std::map<int, long long> numbers;
    std::map<int, std::string> texts;
    bool operator==(const Fields& other) const { return numbers == other.numbers && texts == other.texts; }
};

inline Fields fieldsOf(const Bytes& payload) {
    Fields out;
    auto record = zevtest::parseRecord(payload);
    EXPECT_TRUE(record.has_value());
    if (!record) return out;
    for (const auto& field : record->fields) {
        if (field.type == zevtest::NumericFieldType)
            out.numbers[field.key] = field.value;
        else
            out.texts[field.key] = field.text;
    }
    return out;
}

// What the record encodes to, as fields.
inline Fields encodedFields(const ZEVTransportableData& record) {
    ZEVBuffer buffer;
    record.stream(buffer);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    return fieldsOf(Bytes(bytes, bytes + buffer.length()));
}

inline std::vector<int> stringKeysOf(const ZEVTransportableData& record) {
    std::vector<int> keys(static_cast<std::size_t>(record.getNumStringKeys()));
    if (!keys.empty()) record.stringKeys(keys.data());
    return keys;
}

inline std::string text(const ZEVTransportableData& record, int key) {
    return std::string(record.getStringData(key).data());
}

// Every key of a class with a value of its own: numeric key i of the list holds
// 1000 * (i + 1) + key, string key k holds "text <k>"; then time and interval. With
// `unknown`, a numeric and a string key the class does not carry follow.
inline WireWriter fullFrame(const ZEVSampleClass& c, bool unknown, Fields* sent = nullptr) {
    WireWriter w = frameOf(c.sampleType);
    Fields fields;
    fields.numbers[20] = 3877452800LL;
    fields.numbers[21] = 60;
    for (unsigned i = 0; i < c.numericKeyCount; ++i)
        fields.numbers[static_cast<int>(c.numericKeys[i])] = 1000LL * (i + 1) + c.numericKeys[i];
    for (int i = 0; i < c.stringKeyCount; ++i)
        fields.texts[c.stringKeys[i]] = "text " + std::to_string(c.stringKeys[i]);
    for (const auto& [key, value] : fields.numbers) w.numeric(key, value);
    for (const auto& [key, value] : fields.texts) w.string(key, value);
    if (unknown) w.numeric(1399, 5).string(1398, "not carried");
    if (sent != nullptr) *sent = fields;
    return w;
}

// The anchor a sample builds, owned.
inline std::unique_ptr<RWCollectable> anchorOf(const ZEVSample& sample) {
    return std::unique_ptr<RWCollectable>(sample.getResourceAnchor());
}

// Whether two samples file under one anchor: equal anchors with equal hashes.
inline bool sameAnchor(const ZEVSample& a, const ZEVSample& b) {
    auto first = anchorOf(a);
    auto second = anchorOf(b);
    if (!first || !second) return false;
    const bool equal = first->isEqual(second.get()) && second->isEqual(first.get());
    if (equal) {
        EXPECT_EQ(first->hash(), second->hash());
    }
    return equal;
}

// ---- checks every class of a family passes ---------------------------------------------------

// Every key of the class through the record decoder, with a numeric and a string key it does
// not carry: a sample of the class that reads back every received total and text, reads 0
// and "" for the keys it does not carry, and encodes back exactly the fields it carries.
inline void expectEveryKeyRoundTrips(const ZEVSampleClass& c) {
    SCOPED_TRACE(c.sampleType);
    Fields sent;
    auto sample = decode(fullFrame(c, true, &sent));
    ASSERT_NE(sample, nullptr);
    std::unique_ptr<ZEVSample> fresh(c.create());
    EXPECT_EQ(typeid(*sample), typeid(*fresh));
    EXPECT_EQ(static_cast<int>(sample->getSampleType()), c.sampleType);
    EXPECT_EQ(sample->isIntervalSample(), c.intervalSample);
    EXPECT_EQ(stringKeysOf(*sample), std::vector<int>(c.stringKeys, c.stringKeys + c.stringKeyCount));
    for (unsigned i = 0; i < c.numericKeyCount; ++i) {
        const int key = static_cast<int>(c.numericKeys[i]);
        EXPECT_EQ(sample->getTotalCount(key), sent.numbers[key]) << key;
        if (ZEVSample::getKeyTableEntry(static_cast<unsigned>(key))->valueType == ZEVSample::PlainValue) {
            EXPECT_EQ(sample->getNumericData(key), sent.numbers[key]) << key;
        }
    }
    for (int i = 0; i < c.stringKeyCount; ++i) EXPECT_EQ(text(*sample, c.stringKeys[i]), sent.texts[c.stringKeys[i]]);
    EXPECT_EQ(sample->getNumericData(1399), 0);
    EXPECT_EQ(text(*sample, 1398), "");
    EXPECT_TRUE(encodedFields(*sample) == sent);
}

// A record with no field: every carried key reads -1 and every text is empty.
inline void expectMissingKeysReadNull(const ZEVSampleClass& c) {
    SCOPED_TRACE(c.sampleType);
    auto sample = decode(frameOf(c.sampleType));
    ASSERT_NE(sample, nullptr);
    for (unsigned i = 0; i < c.numericKeyCount; ++i)
        EXPECT_EQ(sample->getNumericData(static_cast<int>(c.numericKeys[i])), -1) << c.numericKeys[i];
    for (int i = 0; i < c.stringKeyCount; ++i) EXPECT_EQ(text(*sample, c.stringKeys[i]), "");
}

// A new sample reads as empty whatever its block held before: the memory manager gives a
// freed block of the same size back first (the allocator here does; under the address
// sanitizer a new block is filled with its own pattern instead), and this one was dirtied.
inline void expectNewSampleIgnoresWhatItsBlockHeld(const ZEVSampleClass& c) {
    SCOPED_TRACE(c.sampleType);
    std::size_t blockBytes = 0;
    {
        const std::size_t before = ZEVMemoryManager::currentAllocation();
        std::unique_ptr<ZEVSample> probe(c.create());
        ASSERT_NE(probe, nullptr);
        blockBytes = ZEVMemoryManager::currentAllocation() - before;
    }
    for (const unsigned char dirt : {0x00, 0xA5, 0xFF}) {
        void* block = ZEVMemoryManager::operator new(blockBytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, dirt, blockBytes);
        ZEVMemoryManager::operator delete(block, blockBytes);
        std::unique_ptr<ZEVSample> sample(c.create());
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->getInterval(), 0u);
        EXPECT_EQ(sample->wereRatesCalculated(), 0);
        EXPECT_EQ(static_cast<int>(sample->getSampleType()), c.sampleType);
        EXPECT_EQ(sample->getStoredSampleType(), 0);
        EXPECT_EQ(sample->getExtraFields(), nullptr);
        EXPECT_EQ(sample->getIncomingEncoding(), ZEVTransportableData::PlatformNativeFormat);
        EXPECT_EQ(sample->getOutgoingEncoding(), ZEVTransportableData::PlatformNativeFormat);
        for (unsigned i = 0; i < c.numericKeyCount; ++i) {
            const int key = static_cast<int>(c.numericKeys[i]);
            if (key == ZEVSample::SampleTimeKey || key == ZEVSample::IntervalKey) continue;
            EXPECT_EQ(sample->getNumericData(key), -1) << key;
            EXPECT_EQ(sample->getTotalCount(key), -1) << key;
        }
        for (int i = 0; i < c.stringKeyCount; ++i) EXPECT_EQ(text(*sample, c.stringKeys[i]), "");
        // Given a time, it sends what a received record of only that time sends; a text
        // saved and the sample cloned and released work as in any sample.
        constexpr long long Time = 3877452800LL;
        sample->saveNumericData(ZEVSample::SampleTimeKey, Time);
        auto received = decode(frameOf(c.sampleType).numeric(ZEVSample::SampleTimeKey, Time));
        ASSERT_NE(received, nullptr);
        EXPECT_TRUE(encodedFields(*sample) == encodedFields(*received));
        if (c.stringKeyCount > 0) {
            sample->saveStringData(c.stringKeys[0], "kept");
            std::unique_ptr<ZEVSample> copy(static_cast<ZEVSample*>(sample->clone()));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(text(*copy, c.stringKeys[0]), "kept");
        }
    }
}

// A clone has every value and text, its own slots and strings, and the shared key list;
// changing and deleting it leaves the first sample as it was.
inline void expectCloneIsIndependent(const ZEVSampleClass& c) {
    SCOPED_TRACE(c.sampleType);
    Fields sent;
    auto sample = decode(fullFrame(c, false, &sent));
    ASSERT_NE(sample, nullptr);
    std::unique_ptr<ZEVSample> copy(static_cast<ZEVSample*>(sample->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*sample));
    EXPECT_EQ(copy->getKeyList(), sample->getKeyList());
    EXPECT_EQ(copy->isIntervalSample(), sample->isIntervalSample());
    EXPECT_TRUE(encodedFields(*copy) == sent);
    for (int i = 0; i < c.stringKeyCount; ++i) copy->saveStringData(c.stringKeys[i], "changed");
    copy->saveNumericData(static_cast<int>(c.numericKeys[0]), 1);
    copy.reset();
    EXPECT_TRUE(encodedFields(*sample) == sent);
}

// A decoded sample lives in one block with its texts; texts saved later, clones, copies of
// longer texts into it and a record cut short each take and give back memory of their own.
// Whatever the road, every byte the memory manager counted for the samples is given back.
inline void expectEverySampleGivesBackItsBytes(const ZEVSampleClass& c) {
    SCOPED_TRACE(c.sampleType);
    const std::string longer(300, 'x');
    // The class's placement array is built on first use and kept.
    ASSERT_NE(decode(frameOf(c.sampleType)), nullptr);
    const std::size_t before = ZEVMemoryManager::currentAllocation();
    {
        auto sample = decode(fullFrame(c, true));
        ASSERT_NE(sample, nullptr);
        std::unique_ptr<ZEVSample> copy(static_cast<ZEVSample*>(sample->clone()));
        ASSERT_NE(copy, nullptr);
        for (int i = 0; i < c.stringKeyCount; ++i) {
            sample->saveStringData(c.stringKeys[i], longer.c_str());
            copy->saveStringData(c.stringKeys[i], "");
        }
        std::unique_ptr<ZEVSample> fresh(c.create());
        ASSERT_NE(fresh, nullptr);
        for (int i = 0; i < c.stringKeyCount; ++i) fresh->saveStringData(c.stringKeys[i], "short");
        for (int i = 0; i < c.stringKeyCount; ++i) EXPECT_EQ(text(*sample, c.stringKeys[i]), longer);
        // Cut inside its last field: dropped.
        WireWriter cut = fullFrame(c, false);
        Bytes bytes = cut.bytes();
        bytes.pop_back();
        ZEVBuffer buffer;
        buffer.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        EXPECT_EQ(ZEVTransportableData::buildFromBuffer(buffer), nullptr);
    }
    EXPECT_EQ(ZEVMemoryManager::currentAllocation(), before);
}

// While it lives, function entries are asked for (of a component no function belongs to, so
// nothing is written): records then take the road of one traced step per field instead of
// their class's plan.
class StepByStepRoad {
public:
    StepByStepRoad() : previous(TAV6_FlagsFor(Component)) { TAV6_SetFlags(Component, previous | TAV6_ENTRY_EXIT); }
    ~StepByStepRoad() { TAV6_SetFlags(Component, previous); }
    StepByStepRoad(const StepByStepRoad&) = delete;
    StepByStepRoad& operator=(const StepByStepRoad&) = delete;

private:
    static constexpr const char* Component = "ZEVTSTEP";
    unsigned previous;
};

inline Bytes encodedBytes(const ZEVTransportableData& record) {
    ZEVBuffer buffer;
    record.stream(buffer);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    return Bytes(bytes, bytes + buffer.length());
}

// What a decoded sample holds, as the agent reads it: its time, interval, every key's total and
// value, every text and the bytes it encodes to.
struct Held {
    unsigned long time = 0;
    unsigned interval = 0;
    std::vector<long long> numbers;
    std::vector<std::string> texts;
    Bytes encoded;
    bool operator==(const Held& other) const {
        return time == other.time && interval == other.interval && numbers == other.numbers &&
               texts == other.texts && encoded == other.encoded;
    }
};

inline Held heldBy(const ZEVSample& sample, const ZEVSampleClass& c) {
    Held held;
    held.time = sample.getTimeOfSample().seconds();
    held.interval = sample.getInterval();
    for (unsigned i = 0; i < c.numericKeyCount; ++i) {
        const int key = static_cast<int>(c.numericKeys[i]);
        held.numbers.push_back(sample.getTotalCount(key));
        held.numbers.push_back(sample.getNumericData(key));
    }
    for (int i = 0; i < c.stringKeyCount; ++i) held.texts.push_back(text(sample, c.stringKeys[i]));
    held.encoded = encodedBytes(sample);
    return held;
}

// Records of the class that stress the decoder's rules, each decoded and encoded by the
// class's plan and step by step: both roads build the same sample (or both none), and every
// sample, clones included, encodes to the same bytes on either road.
inline void expectPlanAndStepsAgree(const ZEVSampleClass& c) {
    SCOPED_TRACE(c.sampleType);
    using std::string_literals::operator""s;
    const int firstKey = static_cast<int>(c.numericKeys[0]);
    const int lastKey = static_cast<int>(c.numericKeys[c.numericKeyCount - 1]);
    const int textKey = c.stringKeyCount > 0 ? c.stringKeys[0] : 1398;
    // Every record carries a time: a sample without one holds the moment it was built.
    auto timed = [&] { return frameOf(c.sampleType).numeric(20, 3877452800LL); };
    Bytes cut = fullFrame(c, false).bytes();
    cut.pop_back();
    struct Case {
        const char* what;
        Bytes payload;
    };
    const Case cases[] = {
        {"every key, and keys the class does not carry", fullFrame(c, true).bytes()},
        {"only the time", timed().bytes()},
        {"every key null", [&] {
             WireWriter w = timed();
             for (unsigned i = 0; i < c.numericKeyCount; ++i) w.numeric(static_cast<int>(c.numericKeys[i]), -1);
             return w.bytes();
         }()},
        {"repeated keys, a value made null, negative and wide times",
         timed()
             .numeric(firstKey, 5)
             .numeric(lastKey, 9)
             .numeric(firstKey, 6)
             .numeric(lastKey, -1)
             .numeric(20, -2)
             .numeric(21, 0x1234567890LL)
             .numeric(-7, 3)
             .numeric(1400, 3)
             .bytes()},
        {"texts under numeric keys and numbers under text keys",
         timed().string(20, "time").string(firstKey, "first").numeric(textKey, 4).bytes()},
        {"zero bytes, a replaced text, an empty text, field type 7",
         timed()
             .string(textKey, "run\0more"s)
             .string(textKey, "again")
             .string(textKey, "")
             .u32(7)
             .i32(textKey)
             .u32(3)
             .raw("abc")
             .bytes()},
        {"a field type of 0 ends the record", timed().numeric(firstKey, 1).u32(0).raw("junk").bytes()},
        {"a cut field drops the record", cut},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        WireWriter frame;
        frame.raw(each.payload);
        auto planned = decode(frame);
        std::unique_ptr<ZEVSample> stepped;
        {
            StepByStepRoad road;
            stepped = decode(frame);
        }
        ASSERT_EQ(planned == nullptr, stepped == nullptr);
        if (planned == nullptr) continue;
        std::unique_ptr<ZEVSample> copy(static_cast<ZEVSample*>(planned->clone()));
        ASSERT_NE(copy, nullptr);
        const Held held = heldBy(*planned, c);
        EXPECT_TRUE(heldBy(*stepped, c) == held);
        EXPECT_TRUE(heldBy(*copy, c) == held);
        StepByStepRoad road;
        EXPECT_TRUE(heldBy(*planned, c) == held);
        EXPECT_TRUE(heldBy(*copy, c) == held);
    }
}

// Texts longer than a received sample keeps: every text key of the class is sent with 100
// bytes more than the bound (each key's own letters, so a cut in the wrong place shows), one
// of exactly the bound and the record decoded on either road. Each member keeps the first
// MaxReceivedTextLength bytes, the text of the bound stays whole, the buffer counts exactly
// the bytes passed over, and the sample's block holds no room for them.
inline void expectLongTextsKeepTheirBound(const ZEVSampleClass& c) {
    SCOPED_TRACE(c.sampleType);
    if (c.stringKeyCount == 0) return;
    constexpr std::size_t Bound = ZEVSample::MaxReceivedTextLength;
    constexpr std::size_t Over = 100;
    auto longText = [](int i, std::size_t length) {
        std::string text(length, static_cast<char>('A' + i % 26));
        for (std::size_t at = 0; at < length; at += 97) text[at] = static_cast<char>('a' + (at / 97) % 26);
        return text;
    };
    WireWriter frame = frameOf(c.sampleType).numeric(20, 3877452800LL);
    for (int i = 0; i < c.stringKeyCount; ++i) frame.string(c.stringKeys[i], longText(i, Bound + Over));
    // The last key sent again, at exactly the bound: it replaces the cut text, whole.
    const int lastKey = c.stringKeys[c.stringKeyCount - 1];
    frame.string(lastKey, longText(c.stringKeyCount, Bound));
    const std::size_t passedOver = Over * static_cast<std::size_t>(c.stringKeyCount);
    for (const bool stepByStep : {false, true}) {
        SCOPED_TRACE(stepByStep ? "step by step" : "by the plan");
        std::unique_ptr<StepByStepRoad> road(stepByStep ? new StepByStepRoad : nullptr);
        ZEVBuffer buffer;
        buffer.append(reinterpret_cast<const char*>(frame.bytes().data()), frame.bytes().size());
        const std::size_t before = ZEVMemoryManager::currentAllocation();
        std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
        auto* sample = dynamic_cast<ZEVSample*>(record.get());
        ASSERT_NE(sample, nullptr);
        EXPECT_LT(ZEVMemoryManager::currentAllocation() - before,
                  (Bound + 1) * static_cast<std::size_t>(c.stringKeyCount + 1) + 16384);
        for (int i = 0; i < c.stringKeyCount - 1; ++i)
            EXPECT_EQ(text(*sample, c.stringKeys[i]), longText(i, Bound + Over).substr(0, Bound)) << c.stringKeys[i];
        EXPECT_EQ(text(*sample, lastKey), longText(c.stringKeyCount, Bound));
        EXPECT_EQ(buffer.textBytesCut(), passedOver);
        EXPECT_EQ(buffer.getReadOffset(), buffer.length());
    }
}

// Eight threads decode their first sample of the type at once (the process's first use of
// the class's placement array): all get the same, complete array.
inline void expectOnePlacementArrayUnderConcurrentFirstUse(const ZEVSampleClass& c) {
    constexpr int Threads = 8;
    std::atomic<bool> go{false};
    std::vector<const int*> seen(Threads, nullptr);
    std::vector<long long> read(Threads, 0);
    const int lastKey = static_cast<int>(c.numericKeys[c.numericKeyCount - 1]);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            WireWriter w = frameOf(c.sampleType);
            w.numeric(lastKey, t);
            auto sample = decode(w);
            if (!sample) return;
            seen[t] = sample->getKeyPlacementArray();
            read[t] = sample->getTotalCount(lastKey);
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < Threads; ++t) {
        ASSERT_NE(seen[t], nullptr);
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(seen[t][lastKey], static_cast<int>(c.numericKeyCount));
        EXPECT_EQ(read[t], t);
    }
}

}  // namespace samplekit
