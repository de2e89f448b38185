/*
 * Implements the base sample record. It holds a fixed list of numeric keys, each with a value slot
 * found through the class's key placement array, plus the sample time and the interval as two more
 * keys. A process-wide key table, decided once from the collector's version text, gives each key
 * id the value type that decides how its slot stores and answers values. A sample built by
 * buildInBlock takes its slots and text room from the thread-local OfferedRoom, and its destructor
 * tells operator delete the block's full size through ReleasedBlock and ReleasedExtra. Decoding
 * stores fields through storeNumeric, and streaming writes slot totals, leaving out values of -1.
 */
#include "agent/records/ZEVSample.h"

#include "agent/records/ZEVBuffer.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVTrace.h"

#include <atomic>
#include <cstring>
#include <mutex>

ZEV_TRACE_UNIT("ZEVCSAMP");

namespace {

// call_once makes sure the table is built exactly once. The atomic publishes it so that later
// readers need only one acquire load.
std::once_flag KeyTableOnce;
std::atomic<const ZEVSample::_KeyTable*> pKeyTable{nullptr};
// The version text that decided the key table; written once, before pKeyTable is published.
char KeyTableWASVersion[64] = " ";
// What ids of 1400 or more, and every id no row names, read as.
const ZEVSample::_KeyTable NoKeyEntry = {0, 0, 0};

// Copied into eyeCatcher by both constructors; the copy constructor gets it by delegating.
const char EyeCatcher[4] = {'S', 'A', 'M', 'P'};

}  // namespace

// These two keys come in this order in every sample, after the base keys and before the class's
// own keys.
const int ZEVSample::SampleIntKeys[] = {SampleTimeKey, IntervalKey};
const int ZEVSample::NumSampleIntKeys = 2;

// ---- key table ----------------------------------------------------------------------------

const ZEVSample::_KeyTable* ZEVSample::expandKeyTable(const char* wasVersion) {
    ZEV_ENTRY("ZEVSample::expandKeyTable", ZEV_PRIVATE);
    // Built once and kept for the life of the process, like the placement arrays.
    static _KeyTable table[MaxKeyId];
    // Rows with ids outside 0..MaxKeyId-1 are skipped. Any id that no row names keeps the
    // zero-initialised entry of the static table.
    for (int i = 0; i < InitKeyTableSize; ++i) {
        const _InitialKeyTable& row = InitKeyTable[i];
        if (row.keyId < 0 || static_cast<unsigned>(row.keyId) >= MaxKeyId) continue;
        table[row.keyId] = {row.valueType, row.scaleIndex, row.relatedKey};
    }
    // On WebSphere 3.x and 4.x the active global and local transactions are load
    // statistics; every later version reports them as counters.
    const char first = (wasVersion != nullptr) ? wasVersion[0] : ' ';
    // Only a text starting with '3' or '4' keeps the initial row types for these two keys. A null
    // text is treated as " " and so gets counters.
    if (first != '3' && first != '4') {
        table[373].valueType = CounterValue;
        table[374].valueType = CounterValue;
    }
    ZEV_TRACE_FLOW("Key table expanded for WebSphere version text \"%s\"",
                   wasVersion != nullptr ? wasVersion : " ");
    // Returns the static array itself. Callers index it by key id without a bound check, so they
    // must first check the id against MaxKeyId.
    return table;
}

int ZEVSample::initKeyTable(const char* wasVersion) {
    int built = 0;
    // Only the first call in the process runs the lambda and returns 1. Every later call returns 0
    // and leaves the table unchanged, even if it passes a different version text.
    std::call_once(KeyTableOnce, [&] {
        if (wasVersion != nullptr && wasVersion[0] != '\0') {
            // At most 63 bytes are copied, and the last byte stays zero from initialisation, so
            // the text is always terminated.
            std::strncpy(KeyTableWASVersion, wasVersion, sizeof(KeyTableWASVersion) - 1);
        }
        pKeyTable.store(expandKeyTable(wasVersion), std::memory_order_release);
        built = 1;
    });
    return built;
}

// Once the table is published this costs a single acquire load.
inline const ZEVSample::_KeyTable* ZEVSample::ensureKeyTable() {
    const _KeyTable* table = pKeyTable.load(std::memory_order_acquire);
    if (table != nullptr) return table;
    // Nobody named the collector's version yet: decide as for an agent without one.
    initKeyTable(" ");
    // call_once has completed on some thread before initKeyTable returns, so this second load
    // always sees the table.
    return pKeyTable.load(std::memory_order_acquire);
}

const char* ZEVSample::getKeyTableWASVersion() {
    // Called first so the answer is the text that actually decided the table, even when no caller
    // ever named one.
    ensureKeyTable();
    return KeyTableWASVersion;
}

const ZEVSample::_KeyTable* ZEVSample::getKeyTableEntry(unsigned key) {
    // Ids at or above MaxKeyId share one constant entry instead of indexing past the table.
    if (key >= MaxKeyId) return &NoKeyEntry;
    return &ensureKeyTable()[key];
}

unsigned ZEVSample::getScaleFactorMultiplier(unsigned scaleIndex) {
    static const unsigned ScaleFactors[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // The key table uses indexes 0 to 6 only; anything else keeps values unscaled.
    if (scaleIndex >= sizeof(ScaleFactors) / sizeof(ScaleFactors[0])) return 1;
    return ScaleFactors[scaleIndex];
}

void ZEVSample::createKeyPlacementArray(int* placementArray, const unsigned* keys, unsigned count) {
    if (placementArray == nullptr || keys == nullptr) return;
    for (unsigned i = 0; i < count; ++i) {
        // Positions are 1-based, so 0 can mean absent: the key list {13} gives placementArray[13]
        // == 1. Keys at or above MaxKeyId are dropped, and a key listed twice keeps its last
        // position.
        if (keys[i] < MaxKeyId) placementArray[keys[i]] = static_cast<int>(i + 1);
    }
}

// ---- construction -------------------------------------------------------------------------

ZEVSample::ZEVSample()
    : sampleTime(), interval(0), values(nullptr), keyCount(0), keyList(nullptr),
      ratesCalculated(0), sampleType(0) {
    std::memcpy(eyeCatcher, EyeCatcher, sizeof(eyeCatcher));
}

// Thread-local handoffs between buildInBlock, the constructor and operator delete. Because each
// thread has its own copy, construction on another thread cannot take this block's room.
thread_local const ZEVSample::_BlockRoom* ZEVSample::OfferedRoom = nullptr;
thread_local const void* ZEVSample::ReleasedBlock = nullptr;
thread_local std::size_t ZEVSample::ReleasedExtra = 0;

ZEVSample::ZEVSample(unsigned count, const unsigned* keys)
    : sampleTime(), interval(0), values(nullptr), keyCount(static_cast<int>(count)),
      keyList(keys), ratesCalculated(0), sampleType(0) {
    // In a block buildInBlock made for this object, the slots and the text room lie there,
    // ready before the class's own construction asks for its room.
    const _BlockRoom* room = OfferedRoom;
    // The offer counts only for the object it was made for. Any other sample constructed on this
    // thread in the meantime allocates in the normal way.
    const bool inBlock = room != nullptr && room->object == static_cast<const void*>(this);
    // Slots come from the block only when the counts match. Otherwise the slots are allocated
    // separately, but the block's text room is still taken.
    if (inBlock && room->slotCount == keyCount && keyCount > 0) {
        values = room->slots;
        ownsSlots = false;
        // The block's slots are cleared here, just as allocateSlots clears the slots it allocates.
        std::memset(values, 0, sizeof(_NumericValue) * static_cast<std::size_t>(keyCount));
    } else {
        allocateSlots(keyCount);
    }
    if (inBlock) {
        textRoom = room->text;
        textRoomLeft = room->textBytes;
    }
    // Decides the key table now, so later stores and reads find it already published.
    ensureKeyTable();
    std::memcpy(eyeCatcher, EyeCatcher, sizeof(eyeCatcher));
}

// Delegating to the default constructor leaves values null, so operator= allocates slots sized for
// the other sample.
ZEVSample::ZEVSample(const ZEVSample& other) : ZEVSample() {
    *this = other;
    ratesCalculated = other.ratesCalculated;
}

ZEVSample& ZEVSample::operator=(const ZEVSample& other) {
    if (this == &other) return *this;
    // A class's placement array may follow what is assigned (a PMI sample's class does).
    placementCache.store(nullptr, std::memory_order_relaxed);
    // When the key counts match, the existing slots are kept and overwritten. Otherwise they are
    // freed and reallocated: a 5-slot sample assigned from a 3-slot one frees its 5 slots and
    // allocates 3.
    if (values != nullptr && keyCount != other.keyCount) freeSlots();
    sampleTime = other.sampleTime;
    interval = other.interval;
    keyCount = other.keyCount;
    keyList = other.keyList;
    ratesCalculated = other.ratesCalculated;
    if (values == nullptr) allocateSlots(keyCount);
    if (values != nullptr && other.values != nullptr) {
        std::memcpy(values, other.values, sizeof(_NumericValue) * static_cast<std::size_t>(keyCount));
    }
    sampleType = other.sampleType;
    ZEVTransportableData::operator=(other);
    return *this;
}

ZEVSample::~ZEVSample() {
    // Slots that lie in the block are not freed here; freeSlots frees only slots it owns.
    freeSlots();
    // The deleting destructor's operator delete comes next, on this thread, and gives the
    // whole block back.
    if (blockExtra != 0) {
        // Only a sample built in a block has a nonzero blockExtra. This pair tells the operator
        // delete that follows how many bytes beyond the object's size the block holds.
        ReleasedBlock = this;
        ReleasedExtra = blockExtra;
    }
}

void* ZEVSample::operator new(std::size_t size) noexcept { return ZEVCollectable::operator new(size); }

void ZEVSample::operator delete(void* block, std::size_t size) noexcept {
    // The address must match, so a value left over from another object is never used. Both values
    // are cleared so a later delete on this thread is not enlarged.
    if (block != nullptr && block == ReleasedBlock) {
        size += ReleasedExtra;
        ReleasedBlock = nullptr;
        ReleasedExtra = 0;
    }
    ZEVCollectable::operator delete(block, size);
}

void ZEVSample::allocateSlots(int count) {
    values = nullptr;
    ownsSlots = true;
    // A count of zero or less owns nothing, and values stays null.
    if (count <= 0) return;
    const std::size_t size = sizeof(_NumericValue) * static_cast<std::size_t>(count);
    values = static_cast<_NumericValue*>(ZEVMemoryManager::operator new(size));
    // Without memory the sample carries no keys rather than pointing at nothing.
    if (values == nullptr) {
        keyCount = 0;
        return;
    }
    std::memset(values, 0, size);
}

void ZEVSample::freeSlots() {
    if (values == nullptr) return;
    // Slots taken from a block are only unlinked; they go back with the whole block in operator
    // delete.
    if (ownsSlots)
        ZEVMemoryManager::operator delete(values, sizeof(_NumericValue) * static_cast<std::size_t>(keyCount));
    values = nullptr;
}

// ---- keys and slots -----------------------------------------------------------------------

int ZEVSample::getNumNumericKeys() const {
    // Base keys come first, then the two time keys, then the class's keys, the same order
    // numericKeys writes them in.
    return ZEVTransportableData::getNumNumericKeys() + NumSampleIntKeys + keyCount;
}

void ZEVSample::numericKeys(int* keys) const {
    ZEVTransportableData::numericKeys(keys);
    int at = ZEVTransportableData::getNumNumericKeys();
    for (int i = 0; i < NumSampleIntKeys; ++i) keys[at++] = SampleIntKeys[i];
    for (int i = 0; i < keyCount; ++i) keys[at++] = static_cast<int>(keyList[i]);
}

inline const int* ZEVSample::placementArray() const {
    // A relaxed load is enough: if two threads race, the only cost is a repeated call to the
    // virtual getKeyPlacementArray.
    const int* array = placementCache.load(std::memory_order_relaxed);
    if (array == nullptr) {
        array = getKeyPlacementArray();
        placementCache.store(array, std::memory_order_relaxed);
    }
    return array;
}

inline int ZEVSample::slotIndex(unsigned key) const {
    if (key >= MaxKeyId || values == nullptr) return -1;
    const int* placement = placementArray();
    if (placement == nullptr) return -1;
    const int position = placement[key];
    // The position is also checked against this sample's keyCount, which can be smaller than the
    // placement array assumes; for example, a failed slot allocation sets it to 0.
    if (position <= 0 || position > keyCount) return -1;
    return position - 1;
}

inline ZEVSample::_NumericValue* ZEVSample::slotOf(unsigned key) {
    const int index = slotIndex(key);
    return index < 0 ? nullptr : &values[index];
}

ZEVSample::_NumericValue* ZEVSample::getNumericValueEntry(unsigned key) {
    return slotOf(key);
}

const ZEVSample::_NumericValue* ZEVSample::getNumericValueEntry(unsigned key) const {
    const int index = slotIndex(key);
    return index < 0 ? nullptr : &values[index];
}

// ---- storing and reading ------------------------------------------------------------------

void ZEVSample::saveNumericData(int key, long long value) {
    // Without slots the placement array is never looked up, so every key goes to the base storage.
    storeNumeric(key, value, values != nullptr ? placementArray() : nullptr, ensureKeyTable());
}

// The placement array and the key table are fetched once for the whole run rather than once per
// field.
void ZEVSample::saveSlotFields(const ZEVBuffer::FieldRun& run, TextSaver saveText) {
    const int* placement = values != nullptr ? placementArray() : nullptr;
    const _KeyTable* table = ensureKeyTable();
    ZEVBuffer::forEachField(run, [&](unsigned long type, int key, long long value, const char* text,
                                     std::size_t length) {
        if (type == ZEVBuffer::NumericField)
            storeNumeric(key, value, placement, table);
        else
            saveText(*this, key, text, length);
    });
}

bool ZEVSample::planFits(const ZEVSampleCodecPlan& plan) const {
    return plan.fits(keyList, keyCount, values != nullptr);
}

char* ZEVSample::putPlannedNumbers(char* at, const ZEVSampleCodecPlan& plan, bool askTimes) const {
    // Every field is written; only a value that is not null keeps its place.
    auto put = [&at](unsigned key, long long value) {
        char* const next = ZEVBuffer::putIntField(at, static_cast<int>(key), value);
        // When the value is -1, at does not move, so the next field overwrites those bytes. The
        // caller trims the buffer at the returned pointer.
        if (value != -1) at = next;
    };
    // With askTimes, the virtual getNumericData answers the time keys for a class that overrides
    // it; otherwise the members are read directly.
    put(SampleTimeKey, askTimes ? getNumericData(SampleTimeKey) : static_cast<long long>(sampleTime.seconds()));
    put(IntervalKey, askTimes ? getNumericData(IntervalKey) : static_cast<long long>(interval));
    // Kept in a local: the bytes written could otherwise alias the member.
    const _NumericValue* const slots = values;
    for (const ZEVSampleCodecPlan::Sent& sent : plan.sent) {
        // A key the plan could not place in a slot is read through getNumericData.
        if (sent.use == ZEVSampleCodecPlan::Unplaced) {
            put(sent.key, getNumericData(static_cast<int>(sent.key)));
            continue;
        }
        put(sent.key, sentValue(slots[sent.slot], sent.use));
    }
    return at;
}

// saveNumericData with the placement array (null without slots) and the key table at hand.
inline void ZEVSample::storeNumeric(int key, long long value, const int* placement, const _KeyTable* table) {
    // The time keys always go to the members, even when a class lists them among its keys.
    if (key == SampleTimeKey) {
        storeValue(ZEVSampleCodecPlan::Time, 0, value);
        return;
    }
    if (key == IntervalKey) {
        storeValue(ZEVSampleCodecPlan::Interval, 0, value);
        return;
    }
    // As slotOf finds it.
    const unsigned id = static_cast<unsigned>(key);
    const int position = placement != nullptr && id < MaxKeyId ? placement[id] : 0;
    // A key with no slot in this sample is kept by ZEVTransportableData's own storage.
    if (position <= 0 || position > keyCount) {
        ZEVTransportableData::saveNumericData(key, value);
        return;
    }
    // The key's value type, mapped through slotUse, decides how storeValue treats the value. A key
    // at position 2 stores into values[1].
    storeValue(slotUse(table[key].valueType), static_cast<unsigned>(position - 1), value);
}

long long ZEVSample::getNumericData(int key) const {
    if (key == SampleTimeKey) return static_cast<long long>(sampleTime.seconds());
    if (key == IntervalKey) return static_cast<long long>(interval);
    const _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    if (slot == nullptr) return ZEVTransportableData::getNumericData(key);
    // Each value type answers -1 until its field is valid. Plain, maximum and minimum values
    // answer the value itself, counters and percents answer their delta, and statistics answer
    // their average.
    switch (ensureKeyTable()[key].valueType) {
    case PlainValue:
    case MaximumValue:
    case MinimumValue:
        return slot->hasValue ? slot->area.numeric.value : -1;
    case CounterValue:
    case CounterFromZeroValue:
        return slot->area.count.derivedValid ? slot->area.count.delta : -1;
    case PercentValue:
        return slot->area.percent.derivedValid ? slot->area.percent.delta : -1;
    case StatisticValue:
    case StatisticValue2:
        return slot->area.statinfo.derivedValid ? slot->area.statinfo.average : -1;
    default:
        return -1;
    }
}

// A key with a value slot streams the total that getTotalCount reads; the time keys and the
// keys without a slot stream the record's own field.
long long ZEVSample::getNumericValueForStream(unsigned key) const {
    // The time keys skip the slot lookup even when a class lists them.
    const _NumericValue* slot =
        key == SampleTimeKey || key == IntervalKey ? nullptr : getNumericValueEntry(key);
    if (slot == nullptr) return getNumericData(static_cast<int>(key));
    return totalOf(*slot, key);
}

int ZEVSample::valueIsNull(long long value) const { return value == -1 ? 1 : 0; }

std::size_t ZEVSample::streamSlotFields(int* keys, long long* out) const {
    std::size_t sent = 0;
    auto send = [&](int key, long long value) {
        // Null values are left out, so the count returned may be smaller than the number of keys.
        if (value == -1)
            return;
        keys[sent] = key;
        out[sent++] = value;
    };
    for (int i = 0; i < NumSampleIntKeys; ++i)
        send(SampleIntKeys[i], getNumericData(SampleIntKeys[i]));
    const int* placement = values != nullptr ? placementArray() : nullptr;
    const _KeyTable* table = ensureKeyTable();
    for (int i = 0; i < keyCount; ++i) {
        const unsigned key = keyList[i];
        int position = 0;
        // Listed time keys get position 0 here, so they are read through getNumericData, like keys
        // without a slot.
        if (placement != nullptr && key < MaxKeyId && key != SampleTimeKey && key != IntervalKey)
            position = placement[key];
        if (position > 0 && position <= keyCount)
            send(static_cast<int>(key), totalOf(values[position - 1], table[key].valueType));
        else
            send(static_cast<int>(key), getNumericData(static_cast<int>(key)));
    }
    return sent;
}

ZEVTransportableData::_DataType ZEVSample::getDataType() const {
    return Sample;
}

ZEVTransportableData* ZEVSample::clone() const { return new ZEVSample(*this); }

void ZEVSample::streamID(ZEVBuffer& buffer) const {
    ZEVTransportableData::streamID(buffer);
    // The sample type follows the base header as one more int field.
    buffer.streamInt(static_cast<unsigned long>(static_cast<unsigned>(getSampleType())));
}

void ZEVSample::copySampleTimeAndDuration(char* timeField, long& duration) const {
    // The 16-byte field is padded with blanks and is not terminated. Any part of the stamp beyond
    // 16 characters is dropped.
    std::memset(timeField, ' ', 16);
    char stamp[17] = {0};
    sampleTime.getVUTime(stamp, sizeof(stamp));
    const std::size_t length = strnlen(stamp, 16);
    std::memcpy(timeField, stamp, length);
    duration = static_cast<long>(interval);
}

// ---- base answers of the introduced slots -------------------------------------------------

const ZEVSample::_EPMKeywordTable* ZEVSample::getEPMKeywordTable() const { return nullptr; }
// With no placement array, slotIndex finds no slot for any key, so a plain ZEVSample stores every
// numeric field through ZEVTransportableData.
const int* ZEVSample::getKeyPlacementArray() const { return nullptr; }
ZEVSample::_SampleType ZEVSample::getSampleType() const { return UnknownSampleType; }
RWCString ZEVSample::getResourceName() const { return RWCString(""); }
RWCollectable* ZEVSample::getResourceAnchor() const { return nullptr; }
int ZEVSample::isIntervalSample() const { return 0; }
int ZEVSample::shouldCreateSummarySamples() const { return 0; }
void ZEVSample::createSummarizedSamples(RWCollection*) {}
