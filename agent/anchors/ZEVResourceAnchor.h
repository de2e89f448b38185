// The key and the sample store of one monitored resource of one application server.
//
// A sample builds the anchor of its resource; the server files the sample under the
// equal anchor of its anchor table (hash, isEqual) or inserts the new one. A table agent
// builds a query anchor with wildcards in the keys it leaves open; the server answers a
// specific query by one hash lookup and any other by asking every filed anchor of the
// query's sample type doesItMatch(query).
//
// The anchor keeps the latest sample (merged with further samples of the same interval)
// and an accumulated historical sample, and walks the delete states active -> pending ->
// logically deleted. It has no lock: every operation on a filed anchor runs under the
// lock of its server (exclusive for filing, marking and historical returns; a normal
// return only reads).
//
// The keys of every class are described once in a key table (ZEVAnchorKeyTable); the
// shared table code does hashing, equality, matching and specificity for all classes.
#pragma once

#include "agent/anchors/ZEVAnchorKeyTable.h"
#include "agent/anchors/ZEVSampleCallback.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"

#include <cstddef>
#include <cstdint>

class RWHashTable;
class ZEVKeyValueSet;

class ZEVResourceAnchor : public ZEVCollectable {
public:
    enum _SaveSampleType { NormalSample = 0, HistoricalSample = 1 };
    static const RWClassID ClassId = 32761;

    ZEVResourceAnchor();
    ZEVResourceAnchor(ZEVSample::_SampleType type, const char* name);
    // Copies the keys, the collect-historical flag and the cached hash, and clones the
    // samples; the copy starts with interval id 0 and no delete flag.
    ZEVResourceAnchor(const ZEVResourceAnchor& other);
    // Anchors are never assigned: an assignment would leave the cached hash of the old keys.
    ZEVResourceAnchor& operator=(const ZEVResourceAnchor&) = delete;
    ~ZEVResourceAnchor() override;

    // ---- collectable ----------------------------------------------------------------------
    RWClassID isA() const override;
    // The hash the anchor store indexes by, computed once from the keys getHashKey hashes
    // but over their whole values (ZEVAnchorKeyTable::indexHashOf); equal anchors hash alike.
    unsigned hash() const override;
    bool isEqual(const RWCollectable* other) const override;

    // ---- anchor operations ----------------------------------------------------------------
    // The anchor's hash key by its class's fixed rule (ZEVAnchorKeyTable::hashOf), for
    // what prints or compares it; the store indexes by hash() instead.
    virtual unsigned getHashKey() const;
    virtual const ZEVSample* getLastSample() const;
    // The historical sample, its rates computed first when they were not; changes the
    // sample, so only under the server's exclusive lock.
    virtual const ZEVSample* getLastHistoricalSample();
    virtual void saveNewSample(ZEVSample* sample, unsigned intervalId);
    virtual void saveNewHistoricalSample(ZEVSample* sample);
    // Asked of a filed anchor with the query as argument; wildcards come from the query.
    virtual int doesItMatch(const ZEVResourceAnchor& query) const;
    virtual int isSpecific() const;
    virtual ZEVResourceAnchor* clone() const;
    virtual void resetHistoricalSample();
    virtual int returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                              _SaveSampleType type, const ZEVApplicationServerBase* server);
    // 1 when the collection of `intervalId` left the anchor without anything current: the
    // housekeeping passes then mark it deleted. A query: it changes nothing.
    virtual int isObsolete(unsigned intervalId) const;
    // The housekeeping passes' change: drops what the collection of `intervalId` made stale
    // (only anchors that keep a whole interval's samples have any) and answers isObsolete
    // afterwards. Under the server's exclusive lock.
    virtual int dropObsoleteSamples(unsigned intervalId);
    // Extra keys for an on-demand poll of the data collector; null, or a set the caller owns.
    virtual ZEVKeyValueSet* getAdditionalPollParameters() const;
    // The description of this class's keys.
    virtual const ZEVAnchorKeyTable* keyTable() const;

    // Filing a sample among many anchors waits for memory three times in a row: the store's
    // index slot, then the filed anchor, then the samples it holds, each address known only
    // once the one before it has arrived. For a group of probes about to be filed (at most
    // FilingGroup; any further probes get no hints), this asks for each of the three across
    // the whole group before the next, so the group's waits overlap. Hints only: nothing
    // changes, and the finds and filings that follow answer as they would without it.
    // stores[i] is the table probe i will be looked up in (null: none); the caller holds the
    // lock those tables are read under.
    static void prefetchFilings(ZEVResourceAnchor* const* probes, const RWHashTable* const* stores,
                                std::size_t count);
    // Asks the memory for the first two lines of the samples this anchor holds, which a
    // filing or a return reads next: found among many anchors, they are seldom cached, and
    // both lines then arrive in one wait. A hint only.
    void prefetchSamples() const {
        prefetchTwoLines(lastSample);
        prefetchTwoLines(historicalSample);
    }
    // The filings a group is made of: enough misses in flight to hide most of their wait,
    // and a short hold of the lock the group is filed under.
    static constexpr std::size_t FilingGroup = 16;

    // Hash of one key string: the first and the last four bytes as big-endian words,
    // combined by exclusive or; shorter keys are padded with zero bytes.
    static unsigned createHashKey(const char* key);
    static unsigned createHashKey(const char* bytes, std::size_t length);

    const char* getResourceName() const { return resourceName.data(); }
    ZEVSample::_SampleType getSampleType() const { return sampleType; }
    void setLogicallyDeleted();
    int isLogicallyDeleted() const { return logicallyDeleted; }
    int isPendingLogicallyDeleted() const { return pendingLogicallyDeleted; }
    void setCollectHistorical(int flag) { collectHistorical = flag; }
    int collectsHistorical() const { return collectHistorical; }
    // The bytes the anchor store counts the anchor and its samples as holding, set when it is
    // filed (0 for an anchor not filed, a copy included).
    std::size_t getRetainedCharge() const { return retainedCharge; }
    void setRetainedCharge(std::size_t bytes) { retainedCharge = bytes; }
    // The bytes of the anchor's own key texts.
    std::size_t keyTextBytes() const { return keyTable()->textBytes(*this); }

    // The table every anchor class without keys of its own shares: sample type and
    // resource name, no class test.
    static const ZEVAnchorKeyTable KeyTable;

protected:
    // Non-zero for a sample whose values describe one collection interval.
    static int isInterval(const ZEVSample* sample) { return sample->isIntervalSample(); }
    static ZEVSample* cloneSample(const ZEVSample* sample);

    ZEVSample::_SampleType sampleType = ZEVSample::UnknownSampleType;
    RWCString resourceName;
    ZEVSample* lastSample = nullptr;
    ZEVSample* historicalSample = nullptr;
    unsigned lastIntervalId = 0;
    int pendingLogicallyDeleted = 0;
    int logicallyDeleted = 0;
    int collectHistorical = 1;
    // hash(), cached at its first call: the keys do not change once an anchor is filed.
    mutable unsigned hashKey = 0;
    mutable int hashKeyValid = 0;
    std::size_t retainedCharge = 0;

private:
    // Unconditional, as a prefetch of a null address is harmless and a compiler may drop
    // prefetches it finds under a test.
    static void prefetchTwoLines(const void* at) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
        __builtin_prefetch(reinterpret_cast<const void*>(address));
        __builtin_prefetch(reinterpret_cast<const void*>(address + 64));
    }
    // prefetchFilings' last stage: the samples this anchor holds and the texts of the keys
    // an equality check compares.
    void prefetchHeld() const;
    // The second half of a historical save: a pending anchor that has delivered its
    // history becomes logically deleted and drops its latest sample.
    void finishHistoricalSave();
    static const ZEVAnchorKey Keys[];
};

// Builds a key string from a caller's pointer; a null pointer stands for "".
inline const char* ZEVAnchorText(const char* text) { return text != nullptr ? text : ""; }

// The sample type a concrete anchor class fixes.
inline ZEVSample::_SampleType ZEVAnchorSampleType(int type) { return static_cast<ZEVSample::_SampleType>(type); }

// What every concrete anchor class declares alike: its class id, its copy (the base copy
// and then its own keys), a clone of its own class and its key table. Copy assignment
// stays deleted, as in the base.
#define ZEV_ANCHOR_CLASS(Cls, id)                                                                  \
public:                                                                                            \
    static const RWClassID ClassId = (id);                                                         \
    Cls(const Cls& other) = default;                                                               \
    ~Cls() override = default;                                                                     \
    RWClassID isA() const override { return ClassId; }                                             \
    ZEVResourceAnchor* clone() const override { return new Cls(*this); }                         \
    const ZEVAnchorKeyTable* keyTable() const override { return &KeyTable; }                       \
    static const ZEVAnchorKeyTable KeyTable

// Shorthands for the rows of the key tables.
#define ZEV_KEY_C ZEVAnchorKey::Compared
#define ZEV_KEY_CH (ZEVAnchorKey::Compared | ZEVAnchorKey::Hashed)
#define ZEV_KEY_S ZEVAnchorKey::SpecificOnly
