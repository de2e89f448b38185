// The shared code of the PMI sample family: the samples built from WebSphere's PMI records,
// one record of keyword=value lines per monitored resource.
//
// Every class of the family is described once, as data (ZEVPMISampleClass): its sample
// type, its numeric key list (the order of the value slots and of numericKeys), its string
// key list, its keyword table (two where the keywords differ on WebSphere 3.x), its key
// placement array, the string key that names its resource and the maker of its anchor.
// ZEVPMISample answers the family's overrides of ZEVSample from that description; a class
// adds only what its own behaviour needs (sums, inference, roll-up, rates).
//
// Ownership: a sample owns its string members; getResourceAnchor answers a new anchor that
// the caller owns (null for a class filed under no anchor). Descriptions, key lists and
// keyword tables are constant; placement arrays are built once, thread-safe, on first use.
// A sample itself has no lock: it is filled by one thread and then read under its server's
// lock.
//
// The WebSphere version that selects keywords and adjustments is the one the key table was
// built with (ZEVSample::getKeyTableWASVersion); no PMI data collector counts as "not 3.x".
#pragma once

#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/records/ZEVSample.h"
#include "platform/rw/RWCString.h"

class ZEVPMISample;

// One row of a key-to-key table: a key and the key it goes to (sums, statistics stored
// under another key). Tables end with a row of two zeros.
struct ZEVPMIKeyPair {
    int key;
    int target;
};

struct ZEVPMISampleClass {
    int sampleType;
    const unsigned* intKeys;
    unsigned numIntKeys;
    const int* stringKeys;
    unsigned numStringKeys;
    // The keyword table, and the one of WebSphere 3.x records where that differs (else null).
    const ZEVSample::_EPMKeywordTable* keywordTable;
    const ZEVSample::_EPMKeywordTable* keywordTable3x;
    ZEVKeyPlacementArray* placement;
    // The string key whose member names the resource.
    int resourceNameKey;
    // Statistics the record names under a key the class keeps under another; null for none.
    const ZEVPMIKeyPair* statisticKeyMap;
    // A new anchor of the sample's resource; null for a class filed under no anchor.
    RWCollectable* (*makeAnchor)(const ZEVPMISample& sample);
};

class ZEVPMISample : public ZEVSample {
public:
    // The most string keys a class of the family carries (the servlet's four).
    static constexpr unsigned MaxStringKeys = 4;

    ZEVPMISample(const ZEVPMISample& other);
    ZEVPMISample& operator=(const ZEVPMISample& other);
    ~ZEVPMISample() override;

    int getNumStringKeys() const override;
    void stringKeys(int* keys) const override;
    void saveStringData(int key, const char* text) override;
    RWCString getStringData(int key) const override;
    const _EPMKeywordTable* getEPMKeywordTable() const override;
    const int* getKeyPlacementArray() const override;
    _SampleType getSampleType() const override;
    void saveStatInfoData(int key, double total, double count) override;
    RWCString getResourceName() const override;
    RWCollectable* getResourceAnchor() const override;

    const ZEVPMISampleClass& sampleClass() const { return *cls; }
    // The text of a string member, "" for a key the class does not carry; valid while the
    // sample lives and the member is unchanged.
    const char* stringMember(int key) const;
    // The low 32 bits of a numeric key's value, as anchors take summary flags and types.
    int numericArgument(int key) const;
    // The key a statistic of `key` is stored under.
    int statisticKey(int key) const;

    // 1 when the WebSphere version that decided the key table begins with "3".
    static int isWebSphere3x();

protected:
    explicit ZEVPMISample(const ZEVPMISampleClass& sampleClass);

private:
    // Position of a string key in the class's list, or -1.
    int stringIndex(int key) const;

    const ZEVPMISampleClass* cls;
    RWCString strings[MaxStringKeys];
};

// What every concrete class of the family declares alike: copying, its clone, its creator
// for the factory, its description and its placement array.
#define ZEV_PMI_SAMPLE_CLASS(Cls)                                                                  \
public:                                                                                            \
    Cls(const Cls& other) = default;                                                               \
    Cls& operator=(const Cls& other) = default;                                                    \
    ~Cls() override = default;                                                                     \
    ZEVTransportableData* clone() const override { return new Cls(*this); }                       \
    static ZEVSample* create() { return new Cls(); }                                               \
    static ZEVKeyPlacementArray pKeyPlacementArray;                                                \
    static const ZEVPMISampleClass Class

// Anchor makers: an anchor class and, in its constructor's order, where each argument comes
// from (a string member or the low 32 bits of a numeric key).
namespace ZEVPMIAnchor {
template <int Key>
struct Name {
    static const char* of(const ZEVPMISample& sample) { return sample.stringMember(Key); }
};
template <int Key>
struct Number {
    static int of(const ZEVPMISample& sample) { return sample.numericArgument(Key); }
};
using Summary = Number<ZEVSample::SummaryFlagKey>;

template <class Anchor, class... Arguments>
RWCollectable* make(const ZEVPMISample& sample) {
    return new Anchor(Arguments::of(sample)...);
}
}  // namespace ZEVPMIAnchor
