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
//
// The factory builds a class's samples in one block of the memory manager: the object, its
// value slots, its members' places and, for a received record, room for the record's texts,
// so that decoding a record allocates once. A text that does not fit the room left (one
// replaced later, or saved into a sample built otherwise) gets a block of its own. A class
// is never derived from further: the decoder calls its saveNumericData and saveStringData
// without the virtual call.
#pragma once

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVSampleClass.h"
#include "agent/records/ZEVSampleCodecPlan.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

template <class Derived, class Base = ZEVSample>
class ZEVDescribedSample : public Base {
public:
    static const ZEVSampleClass& description() { return Derived::Class; }
    // A new sample with `textRoom` bytes kept for its texts, in one block; null without
    // memory.
    static ZEVSample* createWithTextRoom(std::size_t textRoom) {
        const std::size_t memberBytes = sizeof(MemberText) * memberCount();
        if (textRoom > SIZE_MAX - memberBytes) return nullptr;
        return ZEVSample::template buildInBlock<Derived>(description().numericKeyCount, memberBytes + textRoom);
    }
    static ZEVSample* createAlone() { return createWithTextRoom(0); }
    // The factory's creators of the class.
    static constexpr ZEVSample::SampleCreators create = {&createAlone, &createWithTextRoom};

    ZEVDescribedSample() : Base(description().numericKeyCount, description().numericKeys) { placeMembers(); }
    ZEVDescribedSample(const ZEVDescribedSample& other) : Base(other) {
        placeMembers();
        copyMembers(other);
    }
    ZEVDescribedSample& operator=(const ZEVDescribedSample& other) {
        if (this == &other) return *this;
        Base::operator=(other);
        copyMembers(other);
        return *this;
    }
    ~ZEVDescribedSample() override {
        if (members == nullptr) return;
        for (std::size_t i = 0; i < memberCount(); ++i) release(members[i]);
        if (ownsMembers) ZEVMemoryManager::operator delete(members, sizeof(MemberText) * memberCount());
    }

    // The numeric fields are the time keys and the class's key list, streamed from the
    // slots in one pass: no class of a family changes what these answer.
    int getNumNumericKeys() const final { return Base::getNumNumericKeys(); }
    void numericKeys(int* keys) const final { Base::numericKeys(keys); }
    long long getNumericValueForStream(unsigned key) const final {
        return Base::getNumericValueForStream(key);
    }
    int valueIsNull(long long value) const final { return Base::valueIsNull(value); }
    using ZEVTransportableData::valueIsNull;

    int getNumStringKeys() const final {
        return ZEVTransportableData::getNumStringKeys() + description().stringKeyCount;
    }
    void stringKeys(int* keys) const final {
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
        if (text == nullptr) text = "";
        setMember(static_cast<std::size_t>(at), text, std::strlen(text));
    }
    RWCString getStringData(int key) const override {
        const int at = description().memberIndex(key);
        if (at < 0) return Base::getStringData(key);
        const MemberText& text = memberAt(at);
        return RWCString(text.text, text.length);
    }
    // A class's own members are stored texts; a derived class that computes one of them in
    // getStringData overrides this too.
    bool storedStringData(int key, std::string_view& text) const override {
        const int at = description().memberIndex(key);
        if (at < 0) return Base::storedStringData(key, text);
        const MemberText& member = memberAt(at);
        text = std::string_view(member.text, member.length);
        return true;
    }
    ZEVTransportableData* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
    const int* getKeyPlacementArray() const final { return description().pKeyPlacementArray.get(); }
    ZEVSample::_SampleType getSampleType() const override {
        return static_cast<ZEVSample::_SampleType>(description().sampleType);
    }
    RWCollectable* getResourceAnchor() const override { return description().buildAnchor(*this); }
    int isIntervalSample() const override { return description().intervalSample; }

    // While nothing traces function entries or the header, a record in the agent's own
    // encoding without extra fields is written by the class's plan: the same bytes, sized
    // once and appended at once.
    void stream(ZEVBuffer& buffer) const override {
        if constexpr (SendsAsDescribed) {
            if (streamPlanned(buffer)) return;
        }
        Base::stream(buffer);
    }

protected:
    std::size_t streamedNumericFields(int* keys, long long* values) const final {
        return this->streamSlotFields(keys, values);
    }
    // A class that keeps ZEVSample's saveNumericData and this saveStringData has its fields
    // stored in one pass, without a virtual call per field.
    void saveFields(const ZEVBufferFieldRun& run) override {
        if constexpr (std::is_same_v<decltype(&Derived::saveNumericData), void (ZEVSample::*)(int, long long)> &&
                      std::is_same_v<decltype(&Derived::saveStringData),
                                     void (ZEVDescribedSample::*)(int, const char*)>)
            storeFields(run);
        else
            ZEVTransportableData::saveFields(run);
    }
    // The class's own member of a string key ("" for a key it does not hold), valid while the
    // sample lives and the text is not replaced.
    const char* member(int key) const {
        const int at = description().memberIndex(key);
        return at < 0 ? "" : memberAt(at).text;
    }

private:
    // A member's text: `length` bytes and a zero byte, in the block's text room or, when
    // owned, in a block of its own.
    struct MemberText {
        const char* text;
        std::size_t length;
        bool owned;
    };

    // The class's plan, built on its first use (a sample of the class exists by then, so
    // the key table has been decided) in static room and, like the placement array, never
    // destroyed: threads may still be decoding while the process ends.
    static const ZEVSampleCodecPlan& plan() {
        alignas(ZEVSampleCodecPlan) static unsigned char room[sizeof(ZEVSampleCodecPlan)];
        static const ZEVSampleCodecPlan* const built = ::new (room) ZEVSampleCodecPlan(description());
        return *built;
    }

    // saveSlotFields by the class's plan, where it fits the sample: each field's slot or
    // member found at its key id.
    void storeFields(const ZEVBufferFieldRun& run) {
        const ZEVSampleCodecPlan& storePlan = plan();
        if (!this->planFits(storePlan)) {
            this->saveSlotFields(run, &saveReceivedText);
            return;
        }
        ZEVBuffer::forEachField(run, [&](unsigned long type, int key, long long value, const char* text,
                                         std::size_t length) {
            const unsigned id = static_cast<unsigned>(key);
            if (type == ZEVBuffer::NumericField) {
                if (id < ZEVSampleCodecPlan::MaxKeyId) this->storePlannedNumber(storePlan.received[id], value);
                return;
            }
            const int member =
                id < ZEVSampleCodecPlan::MaxKeyId ? storePlan.receivedMembers[id] : description().memberIndex(key);
            storeReceivedText(member, key, text, length);
        });
    }

    // Whether the class writes its records as ZEVTransportableData::stream does with the
    // answers of this template and ZEVSample: then streamPlanned can write them.
    static constexpr bool SendsAsDescribed =
        std::is_same_v<decltype(&Derived::streamID), void (ZEVSample::*)(ZEVBuffer&) const> &&
        std::is_same_v<decltype(&Derived::streamData), void (ZEVTransportableData::*)(ZEVBuffer&) const> &&
        std::is_same_v<decltype(&Derived::getDataType), ZEVTransportableData::_DataType (ZEVSample::*)() const> &&
        std::is_same_v<decltype(&Derived::getSampleType), ZEVSample::_SampleType (ZEVDescribedSample::*)() const>;
    // Whether the class's own members are the texts storedStringData answers for their keys.
    static constexpr bool SendsMembers =
        std::is_same_v<decltype(&Derived::storedStringData),
                       bool (ZEVDescribedSample::*)(int, std::string_view&) const>;
    // Whether the time keys read as ZEVSample keeps them.
    static constexpr bool SendsOwnTimes =
        std::is_same_v<decltype(&Derived::getNumericData), long long (ZEVSample::*)(int) const>;

    // ZEVTransportableData::stream's bytes while nothing traces function entries or the
    // header, for a record in the agent's own encoding without extra fields: the texts are
    // found first, so that the header, the numbers and the texts are written into room taken
    // once. False, with nothing written, for any other record.
    bool streamPlanned(ZEVBuffer& buffer) const {
        constexpr std::size_t MaxTexts = 16;
        const ZEVSampleCodecPlan& sendPlan = plan();
        const std::size_t textCount = sendPlan.sentMembers.size();
        if (!ZEVEntryTraceQuiet() || this->getOutgoingEncoding() != ZEVTransportableData::PlatformNativeFormat ||
            this->getExtraFields() != nullptr || textCount > MaxTexts || !this->planFits(sendPlan) ||
            ZEVTransportableData::streamIDTraces())
            return false;
        struct Text {
            int key;
            const char* text;
            std::size_t length;
        };
        Text texts[MaxTexts];
        typename ZEVTransportableData::TextCopies copies(textCount);
        std::size_t sent = 0;
        std::size_t textBytes = 0;
        for (std::size_t i = 0; i < textCount; ++i) {
            const int key = description().stringKeys[i];
            const int member = sendPlan.sentMembers[i];
            std::string_view text;
            if (SendsMembers && member >= 0) {
                const MemberText& stored = memberAt(member);
                if (stored.length == 0) continue;
                text = std::string_view(stored.text, stored.length);
            } else if (!this->textToSend(key, text, copies, i)) {
                continue;
            }
            texts[sent++] = {key, text.data(), text.size()};
            textBytes += ZEVBuffer::stringFieldBytes(text.size());
        }
        constexpr std::size_t HeaderBytes = 8;
        const std::size_t numberBytes =
            ZEVBuffer::IntFieldBytes * (static_cast<std::size_t>(ZEVSample::NumSampleIntKeys) + sendPlan.sent.size());
        char* const begin = buffer.extend(HeaderBytes + numberBytes + textBytes);
        // The encoding and the data type (16 bits each), then the sample type, as streamID.
        const unsigned encoding = static_cast<unsigned short>(this->getOutgoingEncoding());
        const unsigned dataType = static_cast<unsigned short>(this->ZEVSample::getDataType());
        ZEVBuffer::putWord(begin, (encoding << 16) | dataType);
        ZEVBuffer::putWord(begin + 4, static_cast<unsigned>(description().sampleType));
        char* at = this->putPlannedNumbers(begin + HeaderBytes, sendPlan, !SendsOwnTimes);
        for (std::size_t i = 0; i < sent; ++i)
            at = ZEVBuffer::putStringField(at, texts[i].key, texts[i].text, texts[i].length);
        buffer.keepUpTo(at);
        return true;
    }

    static std::size_t memberCount() {
        const int count = description().memberKeyCount;
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    const MemberText& memberAt(int at) const {
        static const MemberText None = {"", 0, false};
        return members != nullptr ? members[at] : None;
    }
    // The members' places: in the block's room where the sample has one, else a block of
    // their own (none without memory: the texts then read as empty and are not kept).
    void placeMembers() {
        const std::size_t count = memberCount();
        if (count == 0) return;
        void* room = this->takeTextRoom(sizeof(MemberText) * count);
        if (room == nullptr) {
            room = ZEVMemoryManager::operator new(sizeof(MemberText) * count);
            ownsMembers = room != nullptr;
        }
        members = static_cast<MemberText*>(room);
        if (members == nullptr) return;
        for (std::size_t i = 0; i < count; ++i) members[i] = {"", 0, false};
    }
    void copyMembers(const ZEVDescribedSample& other) {
        for (std::size_t i = 0; i < memberCount(); ++i) {
            const MemberText& text = other.memberAt(static_cast<int>(i));
            setMember(i, text.text, text.length);
        }
    }
    static void release(MemberText& member) {
        if (member.owned) ZEVMemoryManager::operator delete(const_cast<char*>(member.text), member.length + 1);
        member = {"", 0, false};
    }
    // Keeps a copy of `length` bytes of text (no zero byte among them).
    void setMember(std::size_t at, const char* text, std::size_t length) {
        if (members == nullptr) return;
        MemberText& member = members[at];
        if (length == 0) {
            release(member);
            return;
        }
        bool owned = false;
        char* copy = this->takeTextRoom(length + 1);
        if (copy == nullptr) {
            copy = static_cast<char*>(ZEVMemoryManager::operator new(length + 1));
            owned = true;
        }
        if (copy == nullptr) {
            release(member);
            return;
        }
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        release(member);
        member = {copy, length, owned};
    }
    // The decoder's store of a received text: a member keeps the text up to its first zero
    // byte, as saveStringData would; any other key goes to Base.
    static void saveReceivedText(ZEVSample& sample, int key, const char* text, std::size_t length) {
        static_cast<ZEVDescribedSample&>(sample).storeReceivedText(description().memberIndex(key), key, text,
                                                                  length);
    }
    // The same, with the position of the key's member (-1 for none) found.
    void storeReceivedText(int member, int key, const char* text, std::size_t length) {
        if (member < 0) {
            RWCString copy;
            Base::saveStringData(key, ZEVTransportableData::receivedText(text, length, copy));
            return;
        }
        setMember(static_cast<std::size_t>(member), text, strnlen(text, length));
    }

    MemberText* members = nullptr;
    bool ownsMembers = false;
};
