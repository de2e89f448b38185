// Stand-ins for what later subsystems bring to the samples: concrete sample classes (one
// generic class, registered for every type the factory names), the PMI data collector's
// version, a resource anchor's latest sample and the application server's filing.
#pragma once

#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/records/ZEVSample.h"
#include "platform/rw/RWCollectable.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// What one fake sample class is: its type, key list, interval flag and keyword table.
struct FakeSampleClass {
    int type;
    const unsigned* keys;
    unsigned count;
    int interval;
    const ZEVSample::_EPMKeywordTable* keywords;
    ZEVKeyPlacementArray* placement;
};

// Keys of every value type: plain 1 and 17, string-typed 5, counters 129 (scale 3) and 372
// (scale 0), counters from zero 314 and 310, percents 305 (of 314, listed before it) and
// 311 (of 310), statistics 133 and 373/374, maximum 35, minimum 36, percent 1175 (no related key).
inline const unsigned FakeKeys[] = {1, 17, 5, 129, 372, 305, 314, 310, 311, 133, 373, 374, 35, 36, 1175};
inline constexpr unsigned FakeKeyCount = sizeof(FakeKeys) / sizeof(FakeKeys[0]);
inline ZEVKeyPlacementArray FakePlacement(FakeKeys, FakeKeyCount);

// The transaction keywords of the PMI client rows.
inline const ZEVSample::_EPMKeywordTable FakeKeywords[] = {
    {"numTransactions", 129}, {"avgTranDuration", 133}, {"summary", 17}, {"name", 5},
    {"maxThing", 35},         {"numTransactions", 372}, {nullptr, 0}};

class FakeSample : public ZEVSample {
public:
    static constexpr int StringKeyA = 5;
    static constexpr int StringKeyB = 6;

    explicit FakeSample(const FakeSampleClass& c) : ZEVSample(c.count, c.keys), cls(&c) {}
    FakeSample(const FakeSample& other) : ZEVSample(other.cls->count, other.cls->keys), cls(other.cls) {
        *this = other;
    }
    FakeSample& operator=(const FakeSample& other) {
        ZEVSample::operator=(other);
        cls = other.cls;
        texts = other.texts;
        return *this;
    }

    const int* getKeyPlacementArray() const override { return cls->placement->get(); }
    _SampleType getSampleType() const override { return static_cast<_SampleType>(cls->type); }
    int isIntervalSample() const override { return cls->interval; }
    const _EPMKeywordTable* getEPMKeywordTable() const override { return cls->keywords; }
    ZEVTransportableData* clone() const override { return new FakeSample(*this); }

    int getNumStringKeys() const override { return 2; }
    void stringKeys(int* keys) const override {
        keys[0] = StringKeyA;
        keys[1] = StringKeyB;
    }
    void saveStringData(int key, const char* text) override {
        if (key == StringKeyA || key == StringKeyB) texts[key] = text;
    }
    RWCString getStringData(int key) const override {
        auto found = texts.find(key);
        return found == texts.end() ? RWCString() : found->second;
    }

private:
    const FakeSampleClass* cls;
    std::map<int, RWCString> texts;
};

inline FakeSampleClass& fakeClass(int type) {
    static std::map<int, FakeSampleClass> classes;
    auto found = classes.find(type);
    if (found == classes.end()) {
        found = classes.emplace(type, FakeSampleClass{type, FakeKeys, FakeKeyCount, 0, FakeKeywords, &FakePlacement}).first;
    }
    return found->second;
}

template <int Type>
ZEVSample* createFake() {
    return new FakeSample(fakeClass(Type));
}

// The types whose classes later subsystems register, with a creator each.
inline const std::vector<std::pair<int, ZEVSample::SampleCreator>>& fakeCreators() {
    static const std::vector<std::pair<int, ZEVSample::SampleCreator>> list = {
        {1, createFake<1>},   {2, createFake<2>},   {3, createFake<3>},   {4, createFake<4>},
        {5, createFake<5>},   {6, createFake<6>},   {7, createFake<7>},   {8, createFake<8>},
        {9, createFake<9>},   {10, createFake<10>}, {11, createFake<11>}, {12, createFake<12>},
        {13, createFake<13>}, {14, createFake<14>}, {17, createFake<17>}, {18, createFake<18>},
        {31, createFake<31>}, {32, createFake<32>}, {33, createFake<33>}, {34, createFake<34>},
        {35, createFake<35>}, {36, createFake<36>}, {37, createFake<37>}, {39, createFake<39>},
        {53, createFake<53>}, {54, createFake<54>}, {56, createFake<56>}, {57, createFake<57>},
        {58, createFake<58>}, {61, createFake<61>}, {62, createFake<62>}, {63, createFake<63>},
        {64, createFake<64>}, {65, createFake<65>}, {66, createFake<66>}, {67, createFake<67>},
        {68, createFake<68>}, {69, createFake<69>}, {70, createFake<70>}, {71, createFake<71>},
        {72, createFake<72>}, {73, createFake<73>}, {74, createFake<74>}, {75, createFake<75>},
        {76, createFake<76>}, {77, createFake<77>}, {78, createFake<78>}, {79, createFake<79>},
    };
    return list;
}

inline void registerFakeSampleClasses() {
    for (const auto& [type, creator] : fakeCreators()) ZEVSample::registerSampleClass(type, creator);
}

// The PMI data collector as the key table sees it.
struct FakeEPMDataCollector {
    std::string version;
    const char* getWASVersion() const { return version.c_str(); }
};

// A resource anchor as summary filing sees it.
struct FakeAnchor : public RWCollectable {
    ZEVSample* latest = nullptr;
    const ZEVSample* getLastSample() const { return latest; }
};

// The application server as summary filing sees it: records what it was given.
struct FakeServer {
    struct Filed {
        ZEVSample* sample;
        int saveType;
        unsigned cycle;
    };
    std::vector<Filed> filed;
    void saveSample(ZEVSample* sample, int saveType, unsigned cycle) { filed.push_back({sample, saveType, cycle}); }
};
