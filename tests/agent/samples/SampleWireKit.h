// What the collector-sample tests share: frames built with the test peer's own encoder and
// decoded through the agent's record decoder, the fields a sample encodes back (read with
// the peer's strict reader), and a frame of every key of a described class.
#pragma once

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVSampleClass.h"
#include "agent/records/ZEVTransportableData.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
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

}  // namespace samplekit
