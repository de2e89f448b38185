// Stand-ins for the request and sample classes that later subsystems bring: a record of
// either data type with a fixed list of numeric and string keys. It stores only the keys it
// carries, and notes every field the decoder hands it, known or not. It derives from the
// sample base so that the sample factory can build it; as a request it answers data type 1
// and the requests' null rule.
#pragma once

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVRecordCreators.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVTransportableData.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FixtureRecord : public ZEVSample {
public:
    FixtureRecord(_DataType type, unsigned long kind, std::vector<int> numeric, std::vector<int> strings)
        : dataType(type), recordKind(kind), numericKeyList(std::move(numeric)), stringKeyList(std::move(strings)) {}
    FixtureRecord(const FixtureRecord& other) = default;

    // Requests are null at 0 (the base's rule), samples at -1.
    long long nullValue() const { return dataType == Sample ? -1 : 0; }
    unsigned long kind() const { return recordKind; }

    int getNumNumericKeys() const override { return static_cast<int>(numericKeyList.size()); }
    int getNumStringKeys() const override { return static_cast<int>(stringKeyList.size()); }
    void numericKeys(int* keys) const override { std::copy(numericKeyList.begin(), numericKeyList.end(), keys); }
    void stringKeys(int* keys) const override { std::copy(stringKeyList.begin(), stringKeyList.end(), keys); }
    void streamID(ZEVBuffer& buffer) const override {
        ZEVTransportableData::streamID(buffer);  // not the sample's: the kind follows
        buffer.streamInt(recordKind);
    }
    using ZEVTransportableData::valueIsNull;
    int valueIsNull(long long value) const override {
        return dataType == Sample ? ZEVSample::valueIsNull(value) : ZEVTransportableData::valueIsNull(value);
    }
    _DataType getDataType() const override { return dataType; }

    void saveNumericData(int key, long long value) override {
        seen.emplace_back('n', key);
        if (carries(numericKeyList, key)) numbers[key] = value;
    }
    long long getNumericData(int key) const override {
        auto found = numbers.find(key);
        return found == numbers.end() ? nullValue() : found->second;
    }
    void saveStringData(int key, const char* text) override {
        seen.emplace_back('s', key);
        if (carries(stringKeyList, key)) texts[key] = text;
    }
    RWCString getStringData(int key) const override {
        auto found = texts.find(key);
        return found == texts.end() ? RWCString() : RWCString(found->second.c_str());
    }
    ZEVTransportableData* clone() const override { return new FixtureRecord(*this); }

    void set(int key, long long value) { numbers[key] = value; }
    void set(int key, const std::string& text) { texts[key] = text; }

    // Every field the decoder handed over, in order: ('n' or 's', key).
    std::vector<std::pair<char, int>> seen;

private:
    static bool carries(const std::vector<int>& keys, int key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    _DataType dataType;
    unsigned long recordKind;
    std::vector<int> numericKeyList;
    std::vector<int> stringKeyList;
    std::map<int, long long> numbers;
    std::map<int, std::string> texts;
};

// The kinds the record tests use, keyed as the collector numbers them.
namespace fixtures {

constexpr unsigned long PollRequest = 1;
constexpr unsigned long ExampleRequest = 2;
constexpr unsigned long ValuesSample = 14;
// The factory builds its own classes for these two; the doubles only encode.
constexpr unsigned long AbbreviationSample = 59;
constexpr unsigned long EndSample = 998;
// A typical profiler sample: a method's timings on one thread.
constexpr unsigned long MethodSample = 11;

inline FixtureRecord* makeRecord(ZEVTransportableData::_DataType type, unsigned long kind) {
    using T = ZEVTransportableData;
    if (type == T::Request && kind == PollRequest) return new FixtureRecord(T::Request, kind, {13}, {});
    if (type == T::Request && kind == ExampleRequest) return new FixtureRecord(T::Request, kind, {13}, {6});
    if (type == T::Sample && kind == ValuesSample) return new FixtureRecord(T::Sample, kind, {300, 301, 302, 303}, {});
    if (type == T::Sample && kind == AbbreviationSample)
        return new FixtureRecord(T::Sample, kind, {20, 21, 4}, {1020, 1021});
    if (type == T::Sample && kind == EndSample) return new FixtureRecord(T::Sample, kind, {13}, {});
    if (type == T::Sample && kind == MethodSample)
        return new FixtureRecord(T::Sample, kind, {20, 21, 4, 13, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309},
                                 {1000, 1001, 1002});
    return nullptr;
}

inline ZEVTransportableData* createRequest(unsigned long kind) { return makeRecord(ZEVTransportableData::Request, kind); }

template <unsigned long Kind>
ZEVSample* createSample() {
    return makeRecord(ZEVTransportableData::Sample, Kind);
}

inline void registerAll() {
    for (unsigned long kind : {PollRequest, ExampleRequest})
        ZEVRecordCreators::registerRequestCreator(kind, &createRequest);
    ZEVSample::registerSampleClass(ValuesSample, &createSample<ValuesSample>);
    ZEVSample::registerSampleClass(MethodSample, &createSample<MethodSample>);
}

}  // namespace fixtures
