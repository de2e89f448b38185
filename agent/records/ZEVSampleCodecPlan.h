// What encoding and decoding the records of one described sample class needs of its
// description, worked out once: for every key id, what a received numeric field does to a
// sample of the class; for every key of the class's list, in sending order, where the value
// it sends is read; for every string key it sends, which of the class's own members holds
// the text.
//
// The rules are those of ZEVSample's saveNumericData and getNumericValueForStream (the
// placement array says which slot a key has, the key table how the slot holds its value),
// applied once to the class's key list instead of once per field. A plan answers only for
// samples that still carry the class's own key list and slots (fits); any other takes the
// road of one lookup per field.
//
// A class's plan is built on its first encoding or decoding, after the key table has been
// decided, and kept for the life of the process; any thread may read it.
#pragma once

#include "agent/records/ZEVKeyPlacementArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ZEVSampleClass;

struct ZEVSampleCodecPlan {
    // Where a key's value lies in a sample.
    enum Use : std::uint8_t {
        Unplaced = 0,  // no slot: a received field is dropped, a sent value is getNumericData's
        Time,          // the sample time
        Interval,      // the interval
        SlotValue,     // plain, maximum and minimum values
        SlotCount,     // counters: their total
        SlotPercent,   // percentages: their total
        SlotFlag       // statistics and strings: a received field only marks the slot
    };
    static constexpr unsigned MaxKeyId = ZEVKeyPlacementArray::MaxKeyId;
    // A received field's step, by key id: the use in the top bits, the slot below.
    static constexpr unsigned UseShift = 12;
    static constexpr unsigned SlotMask = (1u << UseShift) - 1;
    static Use useOf(std::uint16_t step) { return static_cast<Use>(step >> UseShift); }
    static unsigned slotOf(std::uint16_t step) { return step & SlotMask; }

    struct Sent {
        unsigned key;
        Use use;
        unsigned slot;
    };

    explicit ZEVSampleCodecPlan(const ZEVSampleClass& description);
    ZEVSampleCodecPlan(const ZEVSampleCodecPlan&) = delete;
    ZEVSampleCodecPlan& operator=(const ZEVSampleCodecPlan&) = delete;

    // True while the sample carries the key list and the slots the plan was made for.
    bool fits(const unsigned* sampleKeys, int sampleKeyCount, bool hasSlots) const {
        return usable && hasSlots && sampleKeys == keyList && sampleKeyCount == keyCount;
    }

    // False when the class's placement array could not be had: no sample then fits.
    bool usable = false;
    const unsigned* keyList = nullptr;
    int keyCount = 0;
    std::uint16_t received[MaxKeyId] = {};
    // The position of the class's own member for a received text, by key id; -1 for none.
    std::int8_t receivedMembers[MaxKeyId] = {};
    std::vector<Sent> sent;
    // For each string key the class reports, the position of its own member, or -1.
    std::vector<int> sentMembers;
};
