// The overrides every sample class of the collector families shares, driven by the class's
// description (ZEVSampleClass): string key lists, string save/get, copy, clone, placement
// array, sample type, interval flag and anchor.
//
//     class ZEVCThreadSample : public ZEVDescribedSample<ZEVCThreadSample> {
//     public:
//         static const ZEVSampleClass Class;   // described in the class's source
//     };
//
// Base is ZEVSample or a family base built on it with a (count, key list) constructor. A
// string key the class holds goes to its own member; any other key goes to Base (which may
// hold names of its own, else ignores it). The sample owns its value slots and members; a
// copy or clone owns copies of them. A sample has no lock (see ZEVSample).
#pragma once

#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVSampleClass.h"
#include "platform/rw/RWCString.h"

#include <cstddef>
#include <vector>

template <class Derived, class Base = ZEVSample>
class ZEVDescribedSample : public Base {
public:
    static const ZEVSampleClass& description() { return Derived::Class; }
    // The factory's creator of the class.
    static ZEVSample* create() { return new Derived(); }

    ZEVDescribedSample()
        : Base(description().numericKeyCount, description().numericKeys),
          members(static_cast<std::size_t>(description().memberKeyCount)) {}
    ZEVDescribedSample(const ZEVDescribedSample& other) = default;
    ZEVDescribedSample& operator=(const ZEVDescribedSample& other) = default;
    ~ZEVDescribedSample() override = default;

    // The numeric fields are the time keys and the class's key list, streamed from the
    // slots in one pass: no class of a family changes what these answer.
    int getNumNumericKeys() const final { return Base::getNumNumericKeys(); }
    void numericKeys(int* keys) const final { Base::numericKeys(keys); }
    long long getNumericValueForStream(unsigned key) const final {
        return Base::getNumericValueForStream(key);
    }
    int valueIsNull(long long value) const final { return Base::valueIsNull(value); }
    using ZEVTransportableData::valueIsNull;

    int getNumStringKeys() const override {
        return ZEVTransportableData::getNumStringKeys() + description().stringKeyCount;
    }
    void stringKeys(int* keys) const override {
        ZEVTransportableData::stringKeys(keys);
        int at = ZEVTransportableData::getNumStringKeys();
        for (int i = 0; i < description().stringKeyCount; ++i) keys[at++] = description().stringKeys[i];
    }
    void saveStringData(int key, const char* text) override {
        const int at = description().memberIndex(key);
        if (at < 0) {
            Base::saveStringData(key, text);
            return;
        }
        members[static_cast<std::size_t>(at)] = text != nullptr ? text : "";
    }
    RWCString getStringData(int key) const override {
        const int at = description().memberIndex(key);
        return at < 0 ? Base::getStringData(key) : members[static_cast<std::size_t>(at)];
    }
    // A class's own members are stored texts; a derived class that computes one of them in
    // getStringData overrides this too.
    const RWCString* storedStringData(int key) const override {
        const int at = description().memberIndex(key);
        return at < 0 ? Base::storedStringData(key) : &members[static_cast<std::size_t>(at)];
    }
    ZEVTransportableData* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
    const int* getKeyPlacementArray() const override { return description().pKeyPlacementArray.get(); }
    ZEVSample::_SampleType getSampleType() const override {
        return static_cast<ZEVSample::_SampleType>(description().sampleType);
    }
    RWCollectable* getResourceAnchor() const override { return description().buildAnchor(*this); }
    int isIntervalSample() const override { return description().intervalSample; }

protected:
    std::size_t streamedNumericFields(int* keys, long long* values) const override {
        return this->streamSlotFields(keys, values);
    }
    // The class's own member of a string key (empty for a key it does not hold).
    const RWCString& member(int key) const {
        static const RWCString None;
        const int at = description().memberIndex(key);
        return at < 0 ? None : members[static_cast<std::size_t>(at)];
    }

private:
    std::vector<RWCString> members;
};
