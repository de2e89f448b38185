/*
 * The key side hands hashing, equality, matching and specificity to the class's key table, and the
 * sample side owns the latest and the historical sample. saveNewSample either merges a further
 * part of the current interval or replaces the latest sample after computing its rates against it.
 * Historical returns hand out the history, then reset or replace it, and that is where a pending
 * delete becomes a logical delete.
 */
#include "agent/anchors/ZEVResourceAnchor.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWHashTable.h"

#include <algorithm>
#include <cstring>

ZEV_TRACE_UNIT("ZEVCRSCA");

// The base class lists only the resource name, which is compared and hashed.
const ZEVAnchorKey ZEVResourceAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVResourceAnchor, resourceName, ZEVAnchorKey::Compared | ZEVAnchorKey::Hashed),
};

const ZEVAnchorKeyTable ZEVResourceAnchor::KeyTable = {0, ZEVAnchorKeyTable::XorRule, Keys,
                                                       ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVResourceAnchor::ZEVResourceAnchor() {
    ZEV_ENTRY("ZEVResourceAnchor::ZEVResourceAnchor", ZEV_MINOR);
    ZEV_TRACE_DETAIL("ZEVResourceAnchor constructor 1 called for %p", static_cast<void*>(this));
}

ZEVResourceAnchor::ZEVResourceAnchor(ZEVSample::_SampleType type, const char* name)
    : sampleType(type), resourceName(ZEVAnchorText(name)) {
    ZEV_ENTRY("ZEVResourceAnchor::ZEVResourceAnchor", ZEV_MINOR);
    ZEV_TRACE_DETAIL("ZEVResourceAnchor constructor 2 called for %p", static_cast<void*>(this));
}

// Samples are cloned, not shared, so each anchor's destructor frees only its own pair.
ZEVResourceAnchor::ZEVResourceAnchor(const ZEVResourceAnchor& other)
    : ZEVCollectable(other),
      sampleType(other.sampleType),
      resourceName(other.resourceName),
      lastSample(other.lastSample != nullptr ? cloneSample(other.lastSample) : nullptr),
      historicalSample(other.historicalSample != nullptr ? cloneSample(other.historicalSample) : nullptr),
      // A copy starts with no interval and in no delete state.
      collectHistorical(other.collectHistorical),
      hashKey(other.hashKey),
      hashKeyValid(other.hashKeyValid) {
    ZEV_ENTRY("ZEVResourceAnchor::ZEVResourceAnchor", ZEV_MINOR);
    ZEV_TRACE_DETAIL("ZEVResourceAnchor copy constructor called for %p", static_cast<void*>(this));
}

// The anchor owns both samples; either may be null.
ZEVResourceAnchor::~ZEVResourceAnchor() {
    ZEV_ENTRY("ZEVResourceAnchor::~ZEVResourceAnchor", ZEV_MINOR);
    ZEV_TRACE_DETAIL("ZEVResourceAnchor destructor called for %p", static_cast<void*>(this));
    delete lastSample;
    delete historicalSample;
}

ZEVSample* ZEVResourceAnchor::cloneSample(const ZEVSample* sample) {
    return static_cast<ZEVSample*>(sample->clone());
}

RWClassID ZEVResourceAnchor::isA() const { return ClassId; }

const ZEVAnchorKeyTable* ZEVResourceAnchor::keyTable() const { return &KeyTable; }

// The first call computes and caches indexHashOf. Keys changed after that call would leave the
// anchor filed under a stale hash.
unsigned ZEVResourceAnchor::hash() const {
    if (!hashKeyValid) {
        hashKey = keyTable()->indexHashOf(*this);
        hashKeyValid = 1;
    }
    return hashKey;
}

// A collectable that is not an anchor never matches. Otherwise the receiver's key table decides.
bool ZEVResourceAnchor::isEqual(const RWCollectable* other) const {
    const ZEVResourceAnchor* anchor = dynamic_cast<const ZEVResourceAnchor*>(other);
    return anchor != nullptr && keyTable()->equal(*this, *anchor);
}

// Unlike hash(), this is recomputed on every call.
unsigned ZEVResourceAnchor::getHashKey() const { return keyTable()->hashOf(*this); }

int ZEVResourceAnchor::doesItMatch(const ZEVResourceAnchor& query) const {
    return keyTable()->matches(*this, query) ? 1 : 0;
}

int ZEVResourceAnchor::isSpecific() const { return keyTable()->specific(*this) ? 1 : 0; }

ZEVResourceAnchor* ZEVResourceAnchor::clone() const { return new ZEVResourceAnchor(*this); }

// A null key and "" both hash to 0, because no bytes are copied into the zeroed word.
unsigned ZEVResourceAnchor::createHashKey(const char* key) {
    return key != nullptr ? createHashKey(key, std::strlen(key)) : 0;
}

// Example: "ab" pads to 61 62 00 00 and hashes to 0x61620000. "abcde" XORs 0x61626364 with
// 0x62636465, giving 0x03010701.
unsigned ZEVResourceAnchor::createHashKey(const char* bytes, std::size_t length) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    auto word = [](const unsigned char* p) {
        return (static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
               (static_cast<unsigned>(p[2]) << 8) | static_cast<unsigned>(p[3]);
    };
    // The cutoff is 5 because at length 4 the first and last words coincide, and their XOR would
    // hash every four-byte key to 0.
    if (length >= 5) return word(b) ^ word(b + length - 4);
    unsigned char padded[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < length; ++i) padded[i] = b[i];
    return word(padded);
}

void ZEVResourceAnchor::prefetchFilings(ZEVResourceAnchor* const* probes, const RWHashTable* const* stores,
                                        std::size_t count) {
    // Hints for one group at most: a longer run only goes without them past its first group.
    count = std::min(count, FilingGroup);
    // Stage one prefetches the index slots. probes[i] is read only where stores[i] is non-null,
    // and this hash() call caches what stage two reuses.
    for (std::size_t i = 0; i < count; ++i) {
        if (stores[i] != nullptr) stores[i]->prefetch(probes[i]->hash());
    }
    // The anchor a find will compare: its first two lines hold the class's keys and the
    // sample pointers (a larger class's rest arrives in the next stage).
    const ZEVResourceAnchor* filed[FilingGroup];
    // Stage two prefetches the first anchor filed under each hash, null when there is no store.
    // prefetchTwoLines takes the null untested.
    for (std::size_t i = 0; i < count; ++i) {
        filed[i] = stores[i] != nullptr
                       ? static_cast<const ZEVResourceAnchor*>(stores[i]->firstOfHash(probes[i]->hash()))
                       : nullptr;
        prefetchTwoLines(filed[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (filed[i] != nullptr) filed[i]->prefetchHeld();
    }
}

// Only the texts of compared text keys are requested, since those are what an equality check
// reads.
void ZEVResourceAnchor::prefetchHeld() const {
    prefetchSamples();
    const ZEVAnchorKeyTable* table = keyTable();
    for (int i = 0; i < table->keyCount; ++i) {
        const ZEVAnchorKey& key = table->keys[i];
        if (key.kind == ZEVAnchorKey::Text && (key.flags & ZEVAnchorKey::Compared))
            __builtin_prefetch(key.text(*this).data());
    }
}

const ZEVSample* ZEVResourceAnchor::getLastSample() const { return lastSample; }

const ZEVSample* ZEVResourceAnchor::getLastHistoricalSample() {
    if (historicalSample != nullptr && !historicalSample->wereRatesCalculated())
        historicalSample->calculateRates(nullptr);
    return historicalSample;
}

// Takes ownership of any non-null sample: it is either merged and deleted, or kept as the latest.
void ZEVResourceAnchor::saveNewSample(ZEVSample* sample, unsigned intervalId) {
    ZEV_ENTRY("ZEVResourceAnchor::saveNewSample", ZEV_MINOR);
    ZEV_TRACE_DETAIL("ZEVResourceAnchor::saveNewSample called with this %p sample at %p",
                     static_cast<void*>(this), static_cast<void*>(sample));
    if (sample == nullptr) return;
    const int interval = isInterval(sample);

    // Merging needs a non-zero id equal to the last one and a latest sample, so id 0 never merges.
    // Example: ids 7, 7, 8 give one merged sample for 7, which is then replaced by 8's.
    if (intervalId != 0 && intervalId == lastIntervalId && lastSample != nullptr) {
        // A further part of the current interval. An interval sample's rates do not depend
        // on a previous sample, so they are made ready here, under the filing lock, and a
        // normal return never has to write.
        lastSample->mergeSampleData(sample);
        // The old rates no longer fit the merged values. A cumulative latest sample is left
        // without rates.
        lastSample->resetRates();
        if (isInterval(lastSample)) lastSample->calculateRates(nullptr);
        if (interval && collectHistorical) {
            if (historicalSample != nullptr)
                historicalSample->mergeSampleData(sample);
            else
                historicalSample = cloneSample(sample);
        }
        delete sample;
        return;
    }

    // A cumulative sample on a pending or deleted anchor gets no rates against the stale
    // previous sample.
    if (interval || (!pendingLogicallyDeleted && !logicallyDeleted)) sample->calculateRates(lastSample);
    // The old sample is freed only after calculateRates has read it.
    delete lastSample;
    lastSample = sample;
    // Id 0 keeps the last id, so a later part with that id can still merge.
    if (intervalId != 0) lastIntervalId = intervalId;

    // Only interval samples build the history: the first is cloned with its rates reset, and later
    // ones are folded in. Cumulative history comes from returnSamples.
    if (interval && collectHistorical) {
        if (historicalSample != nullptr) {
            historicalSample->mergeIntoHistoricalSample(sample);
        } else {
            historicalSample = cloneSample(sample);
            if (historicalSample != nullptr) historicalSample->resetRates();
        }
    }

    // A new sample revives the anchor. A cumulative anchor also drops its old history, so the next
    // historical rates start from none.
    if (logicallyDeleted || pendingLogicallyDeleted) {
        if (!interval && historicalSample != nullptr) {
            delete historicalSample;
            historicalSample = nullptr;
        }
        logicallyDeleted = 0;
        pendingLogicallyDeleted = 0;
    }
}

// Keeps the sample as the new history, with rates against the old one, or deletes it. The delete
// state advances even for a null sample.
void ZEVResourceAnchor::saveNewHistoricalSample(ZEVSample* sample) {
    ZEV_ENTRY("ZEVResourceAnchor::saveNewHistoricalSample", ZEV_MINOR);
    if (sample != nullptr) {
        if (!logicallyDeleted && collectHistorical) {
            sample->calculateRates(historicalSample);
            delete historicalSample;
            historicalSample = sample;
        } else {
            delete sample;
        }
    }
    finishHistoricalSave();
}

// Unlike resetHistoricalSample, a pending anchor loses its latest sample here, so its returns give
// 0 until a new sample arrives.
void ZEVResourceAnchor::finishHistoricalSave() {
    if (pendingLogicallyDeleted) {
        delete lastSample;
        lastSample = nullptr;
        pendingLogicallyDeleted = 0;
        logicallyDeleted = 1;
    } else {
        pendingLogicallyDeleted = 0;
        logicallyDeleted = 0;
    }
}

// Frees the history so the next interval sample starts a new one. A pending anchor becomes deleted
// but keeps its latest sample.
void ZEVResourceAnchor::resetHistoricalSample() {
    ZEV_ENTRY("ZEVResourceAnchor::resetHistoricalSample", ZEV_MINOR);
    delete historicalSample;
    historicalSample = nullptr;
    if (pendingLogicallyDeleted) {
        pendingLogicallyDeleted = 0;
        logicallyDeleted = 1;
    }
}

// Returns 0 with no latest sample, or on a normal return from a pending anchor, and 1 otherwise,
// even when a historical return delivers nothing. A null callback still makes every state change.
int ZEVResourceAnchor::returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                                     _SaveSampleType type, const ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVResourceAnchor::returnSamples", ZEV_MINOR);
    if (lastSample == nullptr) ZEV_RETURN(0);

    if (type == HistoricalSample) {
        // Interval history is delivered once and then reset, so each request covers the intervals
        // since the last one.
        if (isInterval(lastSample)) {
            const ZEVSample* history = getLastHistoricalSample();
            if (history != nullptr) {
                ZEV_TRACE_DETAIL("ZEVResourceAnchor::returnSamples returning historical sample of type %i",
                                 static_cast<int>(history->getSampleType()));
                if (callback != nullptr) callback(parms, history, server);
                resetHistoricalSample();
            }
            ZEV_RETURN(1);
        }
        // Cumulative samples: the history is a copy of the latest sample whose rates cover
        // the time since the previous historical request.
        ZEVSample* copy = cloneSample(lastSample);
        // With no copy, nothing is delivered and the delete state stays as it was.
        if (copy == nullptr) ZEV_RETURN(1);
        copy->resetRates();
        ZEV_TRACE_DETAIL("ZEVResourceAnchor::returnSamples returning historical sample of type %i",
                         static_cast<int>(copy->getSampleType()));
        if (!logicallyDeleted && collectHistorical) {
            // The anchor keeps the copy, which stays valid through the callback.
            saveNewHistoricalSample(copy);
            if (callback != nullptr) callback(parms, copy, server);
        } else {
            // The anchor would not keep the copy: hand it over, then free it.
            copy->calculateRates(historicalSample);
            finishHistoricalSave();
            if (callback != nullptr) callback(parms, copy, server);
            delete copy;
        }
        ZEV_RETURN(1);
    }

    // A pending anchor keeps its sample for the coming historical return but gives nothing here.
    if (pendingLogicallyDeleted) ZEV_RETURN(0);
    if (!lastSample->wereRatesCalculated() && isInterval(lastSample)) lastSample->calculateRates(nullptr);
    ZEV_TRACE_DETAIL("ZEVResourceAnchor::returnSamples returning normal sample of type %i",
                     static_cast<int>(lastSample->getSampleType()));
    if (callback != nullptr) callback(parms, lastSample, server);
    ZEV_RETURN(1);
}

// Example: an anchor last filed with id 7 is obsolete for 8 but not for 7. One never given a
// non-zero id keeps 0 and is obsolete for every non-zero id.
int ZEVResourceAnchor::isObsolete(unsigned intervalId) const { return intervalId != lastIntervalId ? 1 : 0; }

// The base keeps no per-interval samples to drop, so this only reports isObsolete.
int ZEVResourceAnchor::dropObsoleteSamples(unsigned intervalId) { return isObsolete(intervalId); }

ZEVKeyValueSet* ZEVResourceAnchor::getAdditionalPollParameters() const { return nullptr; }

// Only the pending state is set; the next historical save or reset makes it a logical delete, and
// a new sample before then revives the anchor.
void ZEVResourceAnchor::setLogicallyDeleted() {
    if (!logicallyDeleted) pendingLogicallyDeleted = 1;
}
