/*
 * Holds one abbreviation definition as a sample whose own key list is the single key 4, and adds
 * two string fields, the full string under key 1020 and its abbreviation under key 1021. Every
 * other key goes to the base sample. String keys are listed after the base's, and incoming strings
 * arrive through saveStringData, which stores a null text as an empty string.
 */
#include "agent/records/ZEVStringAbbreviationSample.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCSASA");

const unsigned ZEVStringAbbreviationSample::AbbreviationSampleKeys[] = {4};
const unsigned ZEVStringAbbreviationSample::NumAbbreviationSampleKeys = 1;
ZEVKeyPlacementArray ZEVStringAbbreviationSample::pKeyPlacementArray(
    ZEVStringAbbreviationSample::AbbreviationSampleKeys, 1);

ZEVStringAbbreviationSample::ZEVStringAbbreviationSample()
    : ZEVSample(NumAbbreviationSampleKeys, AbbreviationSampleKeys) {
    ZEV_ENTRY("ZEVStringAbbreviationSample::ZEVStringAbbreviationSample", ZEV_PRIVATE);
}

// The base is built with the same key list first, then every field is copied through operator=.
ZEVStringAbbreviationSample::ZEVStringAbbreviationSample(const ZEVStringAbbreviationSample& other)
    : ZEVSample(NumAbbreviationSampleKeys, AbbreviationSampleKeys) {
    ZEV_ENTRY("ZEVStringAbbreviationSample::ZEVStringAbbreviationSample(copy)", ZEV_PRIVATE);
    *this = other;
}

ZEVStringAbbreviationSample& ZEVStringAbbreviationSample::operator=(const ZEVStringAbbreviationSample& other) {
    ZEVSample::operator=(other);
    fullString = other.fullString;
    abbreviation = other.abbreviation;
    return *this;
}

ZEVStringAbbreviationSample::~ZEVStringAbbreviationSample() = default;

// Two more than the base has: the full string and abbreviation keys, which stringKeys lists in
// that order after the base's.
int ZEVStringAbbreviationSample::getNumStringKeys() const { return ZEVSample::getNumStringKeys() + 2; }

// The keys array must have room for getNumStringKeys entries. Example: when the base lists 3 keys,
// 1020 lands at index 3 and 1021 at index 4.
void ZEVStringAbbreviationSample::stringKeys(int* keys) const {
    ZEVSample::stringKeys(keys);
    const int at = ZEVSample::getNumStringKeys();
    keys[at] = FullStringKey;
    keys[at + 1] = AbbreviationKey;
}

void ZEVStringAbbreviationSample::saveStringData(int key, const char* text) {
    if (key == FullStringKey) {
        // A null text is stored as empty, so getFullStringName and getAbbreviationName never
        // answer a null data pointer.
        fullString = text != nullptr ? text : "";
    } else if (key == AbbreviationKey) {
        abbreviation = text != nullptr ? text : "";
    } else {
        // Any key other than the two belongs to the base sample.
        ZEVSample::saveStringData(key, text);
    }
}

RWCString ZEVStringAbbreviationSample::getStringData(int key) const {
    if (key == FullStringKey) return fullString;
    if (key == AbbreviationKey) return abbreviation;
    return ZEVSample::getStringData(key);
}

// The copy carries both strings as well as the base's fields, since the copy constructor goes
// through operator=.
ZEVTransportableData* ZEVStringAbbreviationSample::clone() const {
    ZEV_ENTRY("ZEVStringAbbreviationSample::clone", ZEV_PRIVATE);
    ZEV_RETURN(static_cast<ZEVTransportableData*>(new ZEVStringAbbreviationSample(*this)));
}

const int* ZEVStringAbbreviationSample::getKeyPlacementArray() const { return pKeyPlacementArray.get(); }

ZEVSample::_SampleType ZEVStringAbbreviationSample::getSampleType() const {
    return StringAbbreviationSampleType;
}
