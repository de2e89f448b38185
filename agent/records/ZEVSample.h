// The base of every sample: one row of data about one monitored resource at one moment.
//
// A concrete class supplies its static list of numeric key ids (passed to the keyed
// constructor), its key placement array, its sample type, its string keys and, where it
// applies, its PMI keyword table, anchor and summary behaviour. The meaning of every
// numeric key id (value type, scale index, related key) comes from the one key table
// shared by all classes.
//
// Value types: 0 plain, 1 string, 2 counter, 3 counter counted from zero, 4 percent of
// the related key, 5 and 6 statistic (a total and a count, read as an average),
// 7 maximum, 8 minimum. A sample's numeric field is null at -1.
//
// Sample classes of higher subsystems reach the factory through registerSampleClass
// (type -> creator), so nothing here names them.
//
// A received sample keeps at most MaxReceivedTextLength bytes of each text: a data
// collector's frame or a PMI row may carry megabytes in one name, and the agent would keep
// them for as long as the resource's anchor lives. The widest column of any table shows far
// less.
#pragma once

#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/records/ZEVSampleCodecPlan.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVTime.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWCollectable.h"
#include "platform/rw/RWCollection.h"

#include "agent/runtime/ZEVMemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

class ZEVBuffer;
struct ZEVBufferFieldRun;

class ZEVSample : public ZEVTransportableData {
public:
    enum _SampleType {
        UnknownSampleType = 0,
        AppServerSampleType = 1,
        ContainerSampleType = 2,
        TransactionSampleType = 3,
        ObjectPoolSampleType = 4,
        EJBSampleType = 5,
        EJBMethodSampleType = 6,
        DBConnectPoolSampleType = 7,
        ApplicationSampleType = 8,
        ServletSampleType = 9,
        ThreadSampleType = 10,
        MethodUsageSampleType = 11,
        ContentionSampleType = 12,
        HeapSampleType = 13,
        GarbageCollectionSampleType = 14,
        AppServerEventSampleType = 15,
        ProductEventSampleType = 16,
        ProfilerErrorSampleType = 17,
        ProfilerResourceSampleType = 18,
        StringAbbreviationSampleType = 59,
        MessageSampleType = 62,
        FullPollQuerySampleType = 997,
        EndSampleType = 998
    };

    enum _DataSource {
        PMIDataSource = 0,
        ProfilerDataSource = 1,
        WorkloadAnalysisDataSource = 2,
        WebSphereLogFilesDataSource = 3,
        SMAPIDataSource = 4,
        SMFDataSource = 5,
        GarbageCollectionDataSource = 6,
        HeapAnalysisDataSource = 7,
        LockAnalysisDataSource = 8,
        UnknownDataSource = 9
    };

    enum _ValueType {
        PlainValue = 0,
        StringValue = 1,
        CounterValue = 2,
        CounterFromZeroValue = 3,
        PercentValue = 4,
        StatisticValue = 5,
        StatisticValue2 = 6,
        MaximumValue = 7,
        MinimumValue = 8
    };

    // Key 17 carries the summary flag of a sample (a plain value).
    enum _SummarySample { NotSummarySample = 0, SummarySample = 1 };
    static constexpr int SummaryFlagKey = 17;
    static constexpr int SampleTimeKey = 20;
    static constexpr int IntervalKey = 21;
    static constexpr unsigned MaxKeyId = ZEVKeyPlacementArray::MaxKeyId;
    static constexpr std::size_t MaxReceivedTextLength = 4096;

    struct _InitialKeyTable {
        int keyId;
        int valueType;
        int scaleIndex;
        int relatedKey;
    };
    struct _KeyTable {
        int valueType;
        int scaleIndex;
        int relatedKey;
    };

    // One value slot per key of a class's key list.
    struct _NumericTypeArea {  // value types 0, 7, 8
        long long value;
    };
    struct _CountTypeArea {  // value types 2, 3
        int derivedValid;
        long long total;
        long long delta;
        long long rate;
    };
    struct _PercentTypeArea {  // value type 4
        int derivedValid;
        long long total;
        long long delta;
        long long percent;
    };
    struct _StatinfoTypeArea {  // value types 5, 6
        int derivedValid;
        long long average;
        double total;
        double count;
    };
    union _NumericValueArea {
        _NumericTypeArea numeric;
        _CountTypeArea count;
        _PercentTypeArea percent;
        _StatinfoTypeArea statinfo;
    };
    struct _NumericValue {
        int hasValue;
        _NumericValueArea area;
    };

    // One row of a PMI class's keyword table; a table ends with a null keyword.
    struct _EPMKeywordTable {
        const char* keyword;
        int key;
    };

    // One row of the sample-type table: the English name (null where the type has none),
    // the data source and whether the factory builds a class for it.
    struct _SampleTypeRow {
        int type;
        const char* name;
        _DataSource dataSource;
        int hasClass;
    };
    struct _DataSourceRow {
        _DataSource source;
        const char* name;
    };

    using SampleCreator = ZEVSample* (*)();
    // A creator that keeps `textRoom` bytes for the sample's texts in the sample's own block.
    using SampleBlockCreator = ZEVSample* (*)(std::size_t textRoom);
    struct SampleCreators {
        SampleCreator create;
        SampleBlockCreator createWithTextRoom;
        ZEVSample* operator()() const { return create(); }
    };

    // ---- construction -------------------------------------------------------------------
    ZEVSample();
    ZEVSample(unsigned keyCount, const unsigned* keyList);
    ZEVSample(const ZEVSample& other);
    ZEVSample& operator=(const ZEVSample& other);
    ~ZEVSample() override;

    // A sample built in one block with its value slots and text room (buildInBlock) gives
    // the whole block back; any other as the memory manager does.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;

    // ---- transportable record -----------------------------------------------------------
    int getNumNumericKeys() const override;
    void numericKeys(int* keys) const override;
    void streamID(ZEVBuffer& buffer) const override;
    // Texts of a row keep at most MaxReceivedTextLength bytes, as a collector's do.
    std::size_t buildFromDataString(const char* text) override;
    long long getNumericValueForStream(unsigned key) const override;
    int valueIsNull(long long value) const override;
    using ZEVTransportableData::valueIsNull;
    _DataType getDataType() const override;
    void saveNumericData(int key, long long value) override;
    long long getNumericData(int key) const override;
    ZEVTransportableData* clone() const override;

    // ---- introduced by samples ----------------------------------------------------------
    virtual const _EPMKeywordTable* getEPMKeywordTable() const;
    virtual const int* getKeyPlacementArray() const;
    virtual void sumStatInfoData(int key, double total, double count);
    virtual void sumNumericData(int key, long long value);
    virtual void mergeNumericData(const ZEVSample& other, int key, _NumericValue* slot);
    virtual _SampleType getSampleType() const;
    virtual void saveStatInfoData(int key, double total, double count);
    virtual RWCString getResourceName() const;
    virtual void calculateRates(const ZEVSample* previous);
    // A new anchor describing the sample's resource, owned by the caller; null for kinds
    // filed under no anchor.
    virtual RWCollectable* getResourceAnchor() const;
    virtual int isIntervalSample() const;
    virtual void mergeSampleData(const ZEVSample* other);
    virtual void mergeIntoHistoricalSample(const ZEVSample* other);
    virtual int shouldCreateSummarySamples() const;
    virtual void resetRates();
    virtual void createSummarizedSamples(RWCollection* summaryAnchors);

    // ---- values -------------------------------------------------------------------------
    _NumericValue* getNumericValueEntry(unsigned key);
    const _NumericValue* getNumericValueEntry(unsigned key) const;
    int wereRatesCalculated() const { return ratesCalculated; }
    long long getRate(int key) const;
    long long getPercent(int key) const;
    long long getTotalCount(int key) const;
    double getTotalForStatinfo(int key) const;
    long long getTotalNumSamplesForStatinfo(int key) const;

    void copySampleTimeAndDuration(char* timeField, long& duration) const;
    ZEVTime& getTimeOfSample() { return sampleTime; }
    const ZEVTime& getTimeOfSample() const { return sampleTime; }
    unsigned getInterval() const { return interval; }
    int getKeyCount() const { return keyCount; }
    const unsigned* getKeyList() const { return keyList; }
    // The type the factory stored (0 in a sample built otherwise).
    int getStoredSampleType() const { return sampleType; }
    _DataSource getDataSource() const { return getDataSource(getSampleType()); }

    // ---- key table ----------------------------------------------------------------------
    // Expands the key table with the WebSphere version text of the chosen PMI data
    // collector (" " when there is none). The agent calls it once the collector variant is
    // known; the first call (or the first keyed construction, which uses " ") decides for
    // the process. Answers 1 when this call built the table, 0 when it was built already.
    static int initKeyTable(const char* wasVersion);
    // The version text the key table was built with (" " when no collector named one), at
    // most 63 characters of it; reading it before any initKeyTable call decides as for an
    // agent without a collector. Samples whose keywords differ by version test its first
    // character.
    static const char* getKeyTableWASVersion();
    // The entry of a key id; ids of 1400 or more read as an all-zero entry.
    static const _KeyTable* getKeyTableEntry(unsigned key);
    static unsigned getScaleFactorMultiplier(unsigned scaleIndex);
    static void createKeyPlacementArray(int* placementArray, const unsigned* keys, unsigned count);
    // How the slot of a key of the value type holds what is received and sent.
    static ZEVSampleCodecPlan::Use slotUse(int valueType) {
        switch (valueType) {
        case PlainValue:
        case MaximumValue:
        case MinimumValue:
            return ZEVSampleCodecPlan::SlotValue;
        case CounterValue:
        case CounterFromZeroValue:
            return ZEVSampleCodecPlan::SlotCount;
        case PercentValue:
            return ZEVSampleCodecPlan::SlotPercent;
        default:
            return ZEVSampleCodecPlan::SlotFlag;
        }
    }
    // What a slot sends and getTotalCount reads, by the way it holds its value: -1 when it
    // has none.
    static long long sentValue(const _NumericValue& slot, ZEVSampleCodecPlan::Use use) {
        if (!slot.hasValue) return -1;
        switch (use) {
        case ZEVSampleCodecPlan::SlotValue:
            return slot.area.numeric.value;
        case ZEVSampleCodecPlan::SlotCount:
            return slot.area.count.total;
        case ZEVSampleCodecPlan::SlotPercent:
            return slot.area.percent.total;
        default:
            return 0;
        }
    }

    // ---- factory and PMI text form ------------------------------------------------------
    // Registers the class a sample type builds; only types the sample-type table names
    // with a class can be registered. Answers 1 when registered.
    static int registerSampleClass(int type, SampleCreator creator);
    // The same, with a creator the record decoder asks for the room the record's texts need.
    static int registerSampleClass(int type, const SampleCreators& creators);
    static ZEVSample* buildFromType(int type);
    // The record decoder's step for data type 2: reads the 4-byte sample type and answers a
    // new, empty sample of its class, or null when no class is registered for it.
    static ZEVSample* buildFromBuffer(ZEVBuffer& buffer);
    // A sample of the type filled from a PMI row, or null for a type without a class; the
    // bytes of its texts passed over by the bound are added to `textBytesCut` where given.
    static ZEVSample* buildFromSampleString(int type, const char* text, std::size_t* textBytesCut = nullptr);
    // Stamps the sample with the time now and fills it from the row; answers the bytes passed
    // over.
    std::size_t buildFromSampleString(const char* text);

    static long long convertStringValueToInt(const char* text, unsigned scaleIndex);
    static double convertStringValueToDouble(const char* text);
    static void convertPerfLoadValue(const char* text, double& total, double& count);

    static _DataSource getDataSource(int type);
    // 1 when the sample-type table names a class for the type.
    static int sampleTypeHasClass(int type);
    static const char* getSampleTypeInEnglish(int type);
    static const char* getDataSourceTypeInEnglish(int type);

    // ---- summaries ----------------------------------------------------------------------
    // Files a reset clone of each summary anchor's latest sample as that anchor's latest
    // sample: server.saveSample(clone, 0, cycle). The iterator yields the anchors of the
    // collection (as RWCollectable*, null at the end); Anchor::getLastSample() answers the
    // anchor's latest sample or null.
    template <class Anchor, class Server, class Iterator>
    static void saveSummarizedSamples(Server& server, Iterator& anchors, unsigned cycle) {
        while (RWCollectable* item = anchors()) {
            const ZEVSample* last = static_cast<const Anchor*>(item)->getLastSample();
            if (last == nullptr) continue;
            ZEVSample* summary = static_cast<ZEVSample*>(last->clone());
            if (summary == nullptr) continue;
            summary->resetRates();
            server.saveSample(summary, 0, cycle);
        }
    }

    // ---- static data --------------------------------------------------------------------
    static const int SampleIntKeys[];
    static const int NumSampleIntKeys;
    static const _InitialKeyTable InitKeyTable[];
    static const int InitKeyTableSize;
    static const _SampleTypeRow SampleTypeTable[];
    static const int SampleTypeTableSize;
    static const _DataSourceRow DataSourceTypeTable[];
    static const int DataSourceTypeTableSize;
    static const char PairDelim[];
    static const char KeywordDelim[];
    static const char DecimalDelim[];
    static const char LoadDelim[];

protected:
    // A new T (a class with a (count, key list) construction of ZEVSample) in one block of
    // the memory manager: the object, then its value slots, then `textRoom` bytes its class
    // hands out with takeTextRoom. Null when the memory manager has nothing.
    template <class T>
    static T* buildInBlock(unsigned keyCount, std::size_t textRoom);
    // `bytes` of the block's text room, or null when not that many are left.
    char* takeTextRoom(std::size_t bytes) {
        if (bytes > textRoomLeft) return nullptr;
        char* at = textRoom;
        textRoom += bytes;
        textRoomLeft -= bytes;
        return at;
    }
    // saveText(sample, key, text, length) for a received text of `length` bytes.
    using TextSaver = void (*)(ZEVSample& sample, int key, const char* text, std::size_t length);
    // saveFields for a class whose saveNumericData is ZEVSample's: the numeric fields are
    // stored as that stores them, with the placement array and the key table looked up
    // once per record; the texts go to saveText.
    void saveSlotFields(const ZEVBufferFieldRun& run, TextSaver saveText);

    // What streamedNumericFields answers by way of ZEVSample's own numericKeys,
    // getNumericValueForStream and valueIsNull, in one pass with the placement array and
    // the key table looked up once. For a class that keeps those four as they are here.
    std::size_t streamSlotFields(int* keys, long long* values) const;
    // What saveNumericData does with a received value, by the step the class's plan gives its
    // key (ZEVSampleCodecPlan::received), in a sample the plan fits.
    void storePlannedNumber(std::uint16_t step, long long value) {
        storeValue(ZEVSampleCodecPlan::useOf(step), ZEVSampleCodecPlan::slotOf(step), value);
    }
    // Writes at `at` the numeric fields streamSlotFields answers, by the class's plan (which
    // must fit the sample), and answers the end of them; room for every one of them is
    // assumed. With `askTimes`, the time keys are read with getNumericData, for a class that
    // answers them itself.
    char* putPlannedNumbers(char* at, const ZEVSampleCodecPlan& plan, bool askTimes) const;
    // Whether the plan fits the sample.
    bool planFits(const ZEVSampleCodecPlan& plan) const;
    _NumericValue* valueSlots() { return values; }
    const _NumericValue* valueSlots() const { return values; }
    // Position of a key in the key list, or -1.
    int slotIndex(unsigned key) const;

private:
    // getTotalCount of a key whose slot has been found.
    static long long totalOf(const _NumericValue& slot, unsigned key) {
        return totalOf(slot, getKeyTableEntry(key)->valueType);
    }
    static long long totalOf(const _NumericValue& slot, int valueType) { return sentValue(slot, slotUse(valueType)); }
    // A received value stored as saveNumericData stores it: a time, or in the slot of its
    // key as that slot holds it (-1 makes the slot empty).
    void storeValue(ZEVSampleCodecPlan::Use use, unsigned slotIndex, long long value) {
        switch (use) {
        case ZEVSampleCodecPlan::Unplaced:
            return;
        case ZEVSampleCodecPlan::Time:
            // Seconds since 1901. Times keep 64 bits here, so only a negative value is cut to
            // its low 32 bits as the collector's 32-bit clock would have it.
            sampleTime = ZEVTime(value >= 0 ? static_cast<unsigned long>(value)
                                            : static_cast<unsigned long>(value & 0xFFFFFFFFLL));
            return;
        case ZEVSampleCodecPlan::Interval:
            interval = static_cast<unsigned>(value & 0xFFFFFFFFLL);
            return;
        default:
            break;
        }
        _NumericValue& slot = values[slotIndex];
        if (value == -1) {
            slot.hasValue = 0;
            return;
        }
        slot.hasValue = 1;
        switch (use) {
        case ZEVSampleCodecPlan::SlotValue:
            slot.area.numeric.value = value;
            break;
        case ZEVSampleCodecPlan::SlotCount:
            slot.area.count.total = value;
            break;
        case ZEVSampleCodecPlan::SlotPercent:
            slot.area.percent.total = value;
            break;
        default:  // strings, and statistics, which arrive through saveStatInfoData
            break;
        }
    }
    // getNumericValueEntry for the decoder's every field.
    _NumericValue* slotOf(unsigned key);
    // The class's placement array (getKeyPlacementArray), asked once per sample.
    const int* placementArray() const;
    static const _KeyTable* ensureKeyTable();
    static const _KeyTable* expandKeyTable(const char* wasVersion);
    void allocateSlots(int count);
    void freeSlots();
    void deriveKey(unsigned key, _NumericValue& slot, const _KeyTable& entry,
                   const ZEVSample* previous, int interval);
    // Clears the derived-valid flag of every carried key of value types 2 to 6; the derived
    // values keep their contents.
    void clearDerivedValues();

    ZEVTime sampleTime;
    unsigned interval;
    _NumericValue* values;
    int keyCount;
    const unsigned* keyList;
    int ratesCalculated;
    char eyeCatcher[4];
    int sampleType;
    // False while the value slots lie in the sample's own block.
    bool ownsSlots = true;
    // Bytes of the block after the object (slots and text room), 0 for a sample built alone.
    std::size_t blockExtra = 0;
    char* textRoom = nullptr;
    std::size_t textRoomLeft = 0;

    // The room a buildInBlock construction offers the object it builds, on this thread.
    struct _BlockRoom {
        const void* object;
        _NumericValue* slots;
        int slotCount;
        char* text;
        std::size_t textBytes;
    };
    static thread_local const _BlockRoom* OfferedRoom;
    // What a destroyed block sample leaves for its operator delete, on this thread.
    static thread_local const void* ReleasedBlock;
    static thread_local std::size_t ReleasedExtra;
    void storeNumeric(int key, long long value, const int* placement, const _KeyTable* table);

    // getKeyPlacementArray's answer once asked; forgotten by an assignment, which may change
    // it. Const samples are read by several threads at once, hence atomic; never copied.
    mutable std::atomic<const int*> placementCache{nullptr};
};

template <class T>
T* ZEVSample::buildInBlock(unsigned keyCount, std::size_t textRoom) {
    static_assert(sizeof(T) % alignof(_NumericValue) == 0, "the slots follow the object");
    const int count = static_cast<int>(keyCount);
    const std::size_t slotBytes = sizeof(_NumericValue) * static_cast<std::size_t>(count > 0 ? count : 0);
    if (textRoom > SIZE_MAX - sizeof(T) - slotBytes) return nullptr;
    const std::size_t extra = slotBytes + textRoom;
    void* block = ZEVMemoryManager::operator new(sizeof(T) + extra);
    if (block == nullptr) return nullptr;
    char* after = static_cast<char*>(block) + sizeof(T);
    const _BlockRoom room = {block, reinterpret_cast<_NumericValue*>(after), count, after + slotBytes, textRoom};
    OfferedRoom = &room;
    // Default-initialised: every member of a sample class starts from its constructor or its
    // own initialiser, so the object is not cleared first as `T()` would clear it.
    T* sample = ::new (block) T;
    OfferedRoom = nullptr;
    // The whole block goes back when the sample is deleted, whatever its construction took.
    static_cast<ZEVSample*>(sample)->blockExtra = extra;
    return sample;
}
