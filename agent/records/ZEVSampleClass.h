// A sample class described once as data: its sample type, whether it is an interval
// sample, its numeric key list, its string keys in the order they are reported, the keys of
// the string members it holds itself (in member order), how its anchor is built from its
// own keys, and its placement array. ZEVDescribedSample turns a description into the
// class's overrides, so that a class is a declaration plus what it computes.
//
// Descriptions are static constants (constant initialisation, no start-up code); the only
// state in one is the placement array, built on first use exactly once even under
// concurrent first use and never freed (ZEVKeyPlacementArray). Any thread may read a
// description at any time.
#pragma once

#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/records/ZEVSample.h"
#include "platform/rw/RWCString.h"

#include <cstddef>

struct ZEVSampleClass {
    // A new anchor describing the sample's resource, owned by the caller; null when the
    // class files under no anchor or the anchor's memory could not be had.
    using AnchorBuilder = RWCollectable* (*)(const ZEVSample& sample);

    int sampleType;
    int intervalSample;
    const unsigned* numericKeys;
    unsigned numericKeyCount;
    const int* stringKeys;  // as stringKeys reports them
    int stringKeyCount;
    const int* memberKeys;  // the string members the class itself holds, in member order
    int memberKeyCount;
    AnchorBuilder anchor;  // null: no anchor
    ZEVSample::SampleCreators create;
    ZEVKeyPlacementArray pKeyPlacementArray;

    // Position of the class's own member for a string key, or -1.
    int memberIndex(int key) const {
        for (int i = 0; i < memberKeyCount; ++i)
            if (memberKeys[i] == key) return i;
        return -1;
    }
    RWCollectable* buildAnchor(const ZEVSample& sample) const { return anchor ? anchor(sample) : nullptr; }
    // Registers the class with the sample factory; 1 when registered.
    int registerClass() const { return ZEVSample::registerSampleClass(sampleType, create); }
};

// The classes of one family (a folder's static list), walked by its registration, its tests
// and its fuzzer.
struct ZEVSampleClassList {
    const ZEVSampleClass* const* classes;
    int count;

    const ZEVSampleClass* const* begin() const { return classes; }
    const ZEVSampleClass* const* end() const { return classes + count; }
    // The class of a sample type, or null.
    const ZEVSampleClass* find(int type) const {
        for (const ZEVSampleClass* each : *this)
            if (each->sampleType == type) return each;
        return nullptr;
    }
    // Registers every class with the sample factory; the number registered.
    int registerAll() const {
        int registered = 0;
        for (const ZEVSampleClass* each : *this) registered += each->registerClass();
        return registered;
    }
};

// The number of elements of a static key list, for its count beside it.
template <class T, std::size_t N>
constexpr int ZEVCountOf(const T (&)[N]) {
    return static_cast<int>(N);
}

// Anchor arguments read from the sample's own keys. Numbers are read with getNumericData
// and passed as their low 32 bits (a missing key, -1, passes 4294967295 or -1), or whole
// (64-bit identifiers); texts as the string member's C string, valid for the constructor
// call.
namespace ZEVAnchorArg {

template <int Key>
struct Unsigned {
    static unsigned get(const ZEVSample& sample) {
        return static_cast<unsigned>(static_cast<unsigned long long>(sample.getNumericData(Key)) & 0xFFFFFFFFULL);
    }
};

template <int Key>
struct Signed {
    static int get(const ZEVSample& sample) { return static_cast<int>(Unsigned<Key>::get(sample)); }
};

template <int Key>
struct Whole {
    static long long get(const ZEVSample& sample) { return sample.getNumericData(Key); }
};

template <int Key>
struct Text {
    struct Value {
        RWCString text;
        operator const char*() const { return text.data(); }
    };
    static Value get(const ZEVSample& sample) { return Value{sample.getStringData(Key)}; }
};

struct Zero {
    static int get(const ZEVSample&) { return 0; }
};

}  // namespace ZEVAnchorArg

// The anchor builder of a class: a new Anchor from the arguments, in the constructor's order.
// Anchors allocate through the memory manager and answer null when it has nothing.
template <class Anchor, class... Args>
RWCollectable* ZEVBuildAnchor(const ZEVSample& sample) {
    return new Anchor(Args::get(sample)...);
}
