/*
 * Implements ZEVSample's overrides for the whole PMI family from one ZEVPMISampleClass
 * description, held by pointer. Numeric values live in ZEVSample's slots, which are set up from
 * the class's key list. String keys the class lists live in the fixed strings array, found by
 * position through stringIndex. Any other string key falls through to ZEVTransportableData.
 * Statistics pass through statisticKey before storage, and anchors come from the class's maker.
 */
#include "agent/samples/pmi/ZEVPMISample.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCPMIS");

ZEVPMISample::ZEVPMISample(const ZEVPMISampleClass& sampleClass)
    : ZEVSample(sampleClass.numIntKeys, sampleClass.intKeys), cls(&sampleClass) {}

ZEVPMISample::ZEVPMISample(const ZEVPMISample& other) : ZEVSample(other), cls(other.cls) {
    // All MaxStringKeys members are copied, used or not. The description pointer is shared, not
    // duplicated.
    for (unsigned i = 0; i < MaxStringKeys; ++i) strings[i] = other.strings[i];
}

ZEVPMISample& ZEVPMISample::operator=(const ZEVPMISample& other) {
    if (this == &other) return *this;
    ZEVSample::operator=(other);
    cls = other.cls;
    for (unsigned i = 0; i < MaxStringKeys; ++i) strings[i] = other.strings[i];
    return *this;
}

ZEVPMISample::~ZEVPMISample() = default;

int ZEVPMISample::stringIndex(int key) const {
    // The MaxStringKeys bound means a fifth listed key gets -1 and falls through to
    // ZEVTransportableData, so it never indexes past strings.
    for (unsigned i = 0; i < cls->numStringKeys && i < MaxStringKeys; ++i) {
        if (cls->stringKeys[i] == key) return static_cast<int>(i);
    }
    return -1;
}

int ZEVPMISample::getNumStringKeys() const {
    // The class's keys follow the base's keys, and stringKeys writes them in that same order, so
    // the keys buffer must hold this many entries.
    return ZEVTransportableData::getNumStringKeys() + static_cast<int>(cls->numStringKeys);
}

void ZEVPMISample::stringKeys(int* keys) const {
    ZEVTransportableData::stringKeys(keys);
    int at = ZEVTransportableData::getNumStringKeys();
    for (unsigned i = 0; i < cls->numStringKeys; ++i) keys[at++] = cls->stringKeys[i];
}

void ZEVPMISample::saveStringData(int key, const char* text) {
    const int index = stringIndex(key);
    if (index < 0) {
        ZEVTransportableData::saveStringData(key, text);
        return;
    }
    // Null text is stored as an empty string.
    strings[index] = text != nullptr ? text : "";
}

RWCString ZEVPMISample::getStringData(int key) const {
    const int index = stringIndex(key);
    return index < 0 ? ZEVTransportableData::getStringData(key) : strings[index];
}

const char* ZEVPMISample::stringMember(int key) const {
    const int index = stringIndex(key);
    // Unlike getStringData, a key the class does not list gives "" here and is not looked up in
    // the base.
    return index < 0 ? "" : strings[index].data();
}

int ZEVPMISample::numericArgument(int key) const {
    // The value passes through unsigned long long and then unsigned to keep its low 32 bits. For
    // example, 4294967297 gives 1.
    return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(getNumericData(key))));
}

int ZEVPMISample::isWebSphere3x() { return getKeyTableWASVersion()[0] == '3' ? 1 : 0; }

const ZEVSample::_EPMKeywordTable* ZEVPMISample::getEPMKeywordTable() const {
    // The 3.x table is used only when the class supplies one and the key table is 3.x. Otherwise
    // the class's keywordTable is used.
    if (cls->keywordTable3x != nullptr && isWebSphere3x()) return cls->keywordTable3x;
    return cls->keywordTable;
}

const int* ZEVPMISample::getKeyPlacementArray() const {
    return cls->placement != nullptr ? cls->placement->get() : nullptr;
}

ZEVSample::_SampleType ZEVPMISample::getSampleType() const { return static_cast<_SampleType>(cls->sampleType); }

int ZEVPMISample::statisticKey(int key) const {
    if (cls->statisticKeyMap == nullptr) return key;
    // The walk stops at the first row whose key is 0, so key 0 is never remapped, and the first
    // matching row wins. With ZEVEJBSample's table, 165 gives 210, 155 gives 209 and 120 stays
    // 120.
    for (const ZEVPMIKeyPair* row = cls->statisticKeyMap; row->key != 0; ++row) {
        if (row->key == key) return row->target;
    }
    return key;
}

void ZEVPMISample::saveStatInfoData(int key, double total, double count) {
    ZEVSample::saveStatInfoData(statisticKey(key), total, count);
}

RWCString ZEVPMISample::getResourceName() const { return RWCString(stringMember(cls->resourceNameKey)); }

RWCollectable* ZEVPMISample::getResourceAnchor() const {
    ZEV_ENTRY("ZEVPMISample::getResourceAnchor", ZEV_RESTRICTED);
    // A class with no maker files its samples under no anchor.
    if (cls->makeAnchor == nullptr) ZEV_RETURN(static_cast<RWCollectable*>(nullptr));
    ZEV_RETURN(cls->makeAnchor(*this));
}
