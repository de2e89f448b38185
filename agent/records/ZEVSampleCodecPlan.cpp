/*
 * Works out a described class's codec tables once, from its key lists and its placement array.
 * `received` maps each key id to a packed step of use and slot. `receivedMembers` maps each key id
 * to the class's own string member. `sent` lists the numeric keys in list order with where each
 * value is read, and `sentMembers` does the same for the string keys the class reports. The plan
 * becomes usable only after every table is filled.
 */
#include "agent/records/ZEVSampleCodecPlan.h"

#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVSampleClass.h"

ZEVSampleCodecPlan::ZEVSampleCodecPlan(const ZEVSampleClass& description)
    : keyList(description.numericKeys), keyCount(static_cast<int>(description.numericKeyCount)) {
    const int* placement = description.pKeyPlacementArray.get();
    // Slots must fit the 12 slot bits and member positions must fit an int8_t; otherwise the plan
    // stays unusable and no sample fits it.
    if (placement == nullptr || keyCount < 0 || static_cast<unsigned>(keyCount) > SlotMask ||
        description.memberKeyCount > INT8_MAX)
        return;
    // The slot of a key is the placement array's, as slotIndex finds it: with a key listed
    // twice, the later place.
    auto slotOfKey = [&](unsigned key) {
        // Placement positions are 1-based, with 0 meaning no slot: a position of 3 gives slot 2,
        // and a position past keyCount counts as no slot.
        const int position = key < MaxKeyId ? placement[key] : 0;
        return position > 0 && position <= keyCount ? position - 1 : -1;
    };
    for (unsigned key = 0; key < MaxKeyId; ++key) {
        const int slot = slotOfKey(key);
        if (slot < 0) continue;
        const Use use = ZEVSample::slotUse(ZEVSample::getKeyTableEntry(key)->valueType);
        // Example: a counter key in slot 2 with the SlotCount use (4) packs as 4 << 12 | 2, which
        // is 16386.
        received[key] = static_cast<std::uint16_t>((unsigned(use) << UseShift) | unsigned(slot));
    }
    // The times are stored whatever the class's slots.
    received[ZEVSample::SampleTimeKey] = static_cast<std::uint16_t>(unsigned(Time) << UseShift);
    // These two stores overwrite any slot step the time and interval keys got in the loop above,
    // and leave their slot bits 0.
    received[ZEVSample::IntervalKey] = static_cast<std::uint16_t>(unsigned(Interval) << UseShift);

    for (unsigned key = 0; key < MaxKeyId; ++key)
        receivedMembers[key] = static_cast<std::int8_t>(description.memberIndex(static_cast<int>(key)));

    sent.reserve(static_cast<std::size_t>(keyCount));
    for (int i = 0; i < keyCount; ++i) {
        const unsigned key = keyList[i];
        // The time and interval keys are sent as Unplaced, so their values come from
        // getNumericData and never from a slot.
        const int slot = key == ZEVSample::SampleTimeKey || key == ZEVSample::IntervalKey ? -1 : slotOfKey(key);
        if (slot < 0)
            sent.push_back({key, Unplaced, 0});
        else
            sent.push_back({key, ZEVSample::slotUse(ZEVSample::getKeyTableEntry(key)->valueType), unsigned(slot)});
    }
    for (int i = 0; i < description.stringKeyCount; ++i)
        sentMembers.push_back(description.memberIndex(description.stringKeys[i]));
    usable = true;
}
