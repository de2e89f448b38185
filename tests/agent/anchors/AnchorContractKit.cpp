/*
 * Runs the anchor classes listed in entries() through one set of contract checks, using randomly
 * drawn keys. Each entry holds a name, the two numbers that checkIdentity compares with isA() and
 * getSampleType(), whether the anchor must be specific when fully keyed, and a factory that builds
 * the anchor from a KeyDraw. make() runs a factory with a fresh KeyDraw on a shared generator and
 * can return the values drawn. KeyDraw's modes set how often a key is the wildcard; Replay repeats
 * an earlier anchor's draws with occasional redraws, so near copies and equal anchors turn up. The
 * checks cover identity, equality against hash and matching, hash lookup against a full scan,
 * clones, the direction of wildcards and equality across classes, each on a fixed or given seed.
 */
#include "AnchorContractKit.h"

#include "agent/anchors/YLTAppSrvOverviewAnchor.h"
#include "agent/anchors/ZEVAFDetailAnchor.h"
#include "agent/anchors/ZEVAppServerAnchor.h"
#include "agent/anchors/ZEVApplicationAnchor.h"
#include "agent/anchors/ZEVCTGSummaryAnchor.h"
#include "agent/anchors/ZEVCacheAnchor.h"
#include "agent/anchors/ZEVCacheTemplateAnchor.h"
#include "agent/anchors/ZEVClassHeapUsageDetailResourceAnchor.h"
#include "agent/anchors/ZEVClassHeapUsageSummaryResourceAnchor.h"
#include "agent/anchors/ZEVContainerAnchor.h"
#include "agent/anchors/ZEVContainerTransactionAnchor.h"
#include "agent/anchors/ZEVContentionAnchor.h"
#include "agent/anchors/ZEVContentionByMethodResourceAnchor.h"
#include "agent/anchors/ZEVContentionByWorkloadResourceAnchor.h"
#include "agent/anchors/ZEVDBConnectionAnchor.h"
#include "agent/anchors/ZEVDataSourceAnchor.h"
#include "agent/anchors/ZEVEJBAnchor.h"
#include "agent/anchors/ZEVEJBMethodAnchor.h"
#include "agent/anchors/ZEVGCAnchor.h"
#include "agent/anchors/ZEVGCDetailAnchor.h"
#include "agent/anchors/ZEVHTTPAnchor.h"
#include "agent/anchors/ZEVHeapAnchor.h"
#include "agent/anchors/ZEVHeapObjectReferenceResourceAnchor.h"
#include "agent/anchors/ZEVInflightDetailAnchor.h"
#include "agent/anchors/ZEVInflightSummaryAnchor.h"
#include "agent/anchors/ZEVJ2CPoolAnchor.h"
#include "agent/anchors/ZEVMQAccessAnchor.h"
#include "agent/anchors/ZEVMessagesAnchor.h"
#include "agent/anchors/ZEVMethodAnchor.h"
#include "agent/anchors/ZEVMethodSummaryAnchor.h"
#include "agent/anchors/ZEVMonitorAccessByMethodNWorkloadResourceAnchor.h"
#include "agent/anchors/ZEVMonitorAccessByMethodSummeryResourceAnchor.h"
#include "agent/anchors/ZEVORBAnchor.h"
#include "agent/anchors/ZEVORBInterceptorAnchor.h"
#include "agent/anchors/ZEVObjectPoolAnchor.h"
#include "agent/anchors/ZEVProfilerResourceAnchor.h"
#include "agent/anchors/ZEVServletAnchor.h"
#include "agent/anchors/ZEVServletSessionsAnchor.h"
#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/anchors/ZEVThreadPoolAnchor.h"
#include "agent/anchors/ZEVWLMClientAnchor.h"
#include "agent/anchors/ZEVWLMServerAnchor.h"
#include "agent/anchors/ZEVWorkloadDetailAnchor.h"
#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"
#include "agent/anchors/ZEVWorkloadHeapAllocByMethodResourceAnchor.h"
#include "agent/anchors/ZEVWorkloadHeapUsageSummaryResourceAnchor.h"
#include "agent/anchors/ZEVWorkloadSumAnchor.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <unordered_map>

namespace anchorkit {

namespace {

// Index 0 is the wildcard. Short pools make equal keys and collisions frequent; the
// longer names exercise the hash's first and last four bytes.
const char* const TextPool[] = {"", "a", "b", "A", "ab", "abcd", "abcde", "com.acme.Bean"};
// Counts the wildcard slot too, so TextPoolSize - 1 names can be drawn.
const int TextPoolSize = sizeof(TextPool) / sizeof(TextPool[0]);
// Values for id(), whose wildcard is 0. The last value is the largest a 32-bit unsigned holds.
const long long IdPool[] = {1, 2, 3, 0xFFFFFFFFLL};
// Values for number(-1). Because -1 is the wildcard there, 0 is an ordinary value.
const long long SummaryPool[] = {0, 1, 2};
// Values for number(w) with any other wildcard w. For example, number(0) yields 0, 1, 2 or 5.
const long long TypePool[] = {1, 2, 5};
// Values for wide(): one needs more than 32 bits and one is negative.
const long long WidePool[] = {1, 2, 0x100000001LL, -7};

template <std::size_t N>
int sizeOf(const long long (&)[N]) {
    return static_cast<int>(N);
}

}  // namespace

KeyDraw::KeyDraw(std::mt19937& generator, Mode drawMode, const std::vector<long long>* replayDraws,
                 double redrawProbability)
    : rng(generator), mode(drawMode), replay(replayDraws), redraw(redrawProbability) {}

// The chance that a key takes the wildcard in each mode: Filed 15%, Query 50%, AllWildcards always
// and NoWildcards never. Replay uses 50%, but only for keys not taken from the replay list.
bool KeyDraw::wantWildcard() {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    switch (mode) {
        case Filed: return unit(rng) < 0.15;
        case Query: return unit(rng) < 0.5;
        case AllWildcards: return true;
        case NoWildcards: return false;
        case Replay: return unit(rng) < 0.5;
    }
    return false;
}

// Each value comes from the first source that applies: the replayed value at this position unless
// a unit draw falls below redraw, then the wildcard if wantWildcard says so, then a uniform pick
// from the pool. With redraw 0.0 the unit draw is never below it, so every listed value is copied;
// with 0.05 about one position in 20 is drawn afresh. Past the end of the list, keys are drawn as
// in Query.
long long KeyDraw::pick(long long wildcard, const long long* pool, int poolSize) {
    long long value;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (mode == Replay && replay != nullptr && position < replay->size() && unit(rng) >= redraw) {
        value = (*replay)[position];
    } else if (wantWildcard()) {
        value = wildcard;
    } else {
        value = pool[std::uniform_int_distribution<int>(0, poolSize - 1)(rng)];
    }
    // position advances on every call, so a replay lines values up by the order in which a factory
    // draws its keys.
    ++position;
    // Holds every value returned, wildcards included, in call order.
    recorded.push_back(value);
    return value;
}

// Draws an index into TextPool rather than a string: the wildcard 0 gives "", and a draw of 5
// gives "abcde". Indexes are what gets recorded and replayed.
const char* KeyDraw::text() {
    static const long long indexes[] = {1, 2, 3, 4, 5, 6, 7};
    static_assert(sizeof(indexes) / sizeof(indexes[0]) == TextPoolSize - 1, "one index per name");
    return TextPool[pick(0, indexes, TextPoolSize - 1)];
}

// pick returns long long; the cast to unsigned keeps every IdPool value, 0xFFFFFFFF included.
unsigned KeyDraw::id() { return static_cast<unsigned>(pick(0, IdPool, sizeOf(IdPool))); }

// A wildcard of -1 selects SummaryPool and any other wildcard selects TypePool; the factories pass
// -1 or 0.
int KeyDraw::number(int wildcard) {
    if (wildcard == -1) return static_cast<int>(pick(-1, SummaryPool, sizeOf(SummaryPool)));
    return static_cast<int>(pick(wildcard, TypePool, sizeOf(TypePool)));
}

long long KeyDraw::wide() { return pick(0, WidePool, sizeOf(WidePool)); }

const std::vector<Entry>& entries() {
    // Braces, not parentheses: the draws then happen in constructor order, which the order of
    // a function call's arguments does not promise.
    using D = KeyDraw;
    // Built once on the first call. Each factory returns a new anchor for make to wrap.
    // ZEVMessagesAnchor's factory draws nothing, so its draw list is empty and any replay of it is
    // exact.
    static const std::vector<Entry> all = {
        {"ZEVResourceAnchor", 32761, 997, true,
         [](D& d) { return new ZEVResourceAnchor{ZEVSample::FullPollQuerySampleType, d.text()}; }},
        {"ZEVAppServerAnchor", 32759, 1, true, [](D& d) { return new ZEVAppServerAnchor{d.text()}; }},
        {"ZEVContainerAnchor", 32760, 2, true,
         [](D& d) { return new ZEVContainerAnchor{d.text(), d.number(-1)}; }},
        {"ZEVContainerTransactionAnchor", 32737, 3, true,
         [](D& d) { return new ZEVContainerTransactionAnchor{d.text(), d.number(-1)}; }},
        {"ZEVObjectPoolAnchor", 32736, 4, true,
         [](D& d) { return new ZEVObjectPoolAnchor{d.text(), d.number(-1)}; }},
        {"ZEVEJBAnchor", 32758, 5, true, [](D& d) { return new ZEVEJBAnchor{d.text(), d.text()}; }},
        {"ZEVEJBMethodAnchor", 32754, 6, true,
         [](D& d) { return new ZEVEJBMethodAnchor{d.text(), d.text(), d.text()}; }},
        {"ZEVDBConnectionAnchor", 32755, 7, true,
         [](D& d) { return new ZEVDBConnectionAnchor{d.text(), d.number(-1)}; }},
        {"ZEVApplicationAnchor", 32753, 8, true,
         [](D& d) { return new ZEVApplicationAnchor{d.text(), d.text(), d.number(-1)}; }},
        {"ZEVServletAnchor", 32752, 9, false,
         [](D& d) { return new ZEVServletAnchor{d.text(), d.text(), d.text(), d.text(), d.number(-1)}; }},
        {"ZEVThreadAnchor", 32751, 10, false, [](D& d) { return new ZEVThreadAnchor{d.id(), d.id()}; }},
        {"ZEVMethodAnchor", 32750, 11, true,
         [](D& d) { return new ZEVMethodAnchor{d.id(), d.id(), d.text(), d.text(), d.text()}; }},
        {"ZEVContentionAnchor", 32749, 12, true,
         [](D& d) { return new ZEVContentionAnchor{d.id(), d.id(), d.text(), d.text(), d.text(), d.text()}; }},
        {"ZEVHeapAnchor", 32748, 13, true, [](D& d) { return new ZEVHeapAnchor{d.id(), d.text()}; }},
        {"ZEVGCAnchor", 32747, 14, false, [](D& d) { return new ZEVGCAnchor{d.id()}; }},
        {"ZEVProfilerResourceAnchor", 32730, 18, false,
         [](D& d) { return new ZEVProfilerResourceAnchor{d.id()}; }},
        {"ZEVWorkloadSumAnchor", 32708, 31, false,
         [](D& d) { return new ZEVWorkloadSumAnchor{d.id(), d.text(), d.text(), d.number(0)}; }},
        {"ZEVWorkloadDetailAnchor", 32709, 32, false,
         [](D& d) {
             return new ZEVWorkloadDetailAnchor{d.id(), d.text(), d.text(), d.text(), d.text(), d.number(0),
                                                d.number(0)};
         }},
        {"ZEVHTTPAnchor", 32706, 33, true, [](D& d) { return new ZEVHTTPAnchor{d.text(), d.text()}; }},
        {"ZEVDataSourceAnchor", 32705, 34, false,
         [](D& d) { return new ZEVDataSourceAnchor{d.id(), d.text()}; }},
        {"ZEVMQAccessAnchor", 32704, 35, false,
         [](D& d) { return new ZEVMQAccessAnchor{d.id(), d.text(), d.text()}; }},
        {"ZEVWorkloadExceptionAnchor", 32707, 36, false,
         [](D& d) { return new ZEVWorkloadExceptionAnchor{d.id(), d.text(), d.text(), d.number(0)}; }},
        {"ZEVMethodSummaryAnchor", 32699, 37, true,
         [](D& d) { return new ZEVMethodSummaryAnchor{d.text(), d.text(), d.text()}; }},
        {"YLTAppSrvOverviewAnchor", 32698, 39, false,
         [](D& d) { return new YLTAppSrvOverviewAnchor{d.id(), d.text(), d.text()}; }},
        {"ZEVAFDetailAnchor", 32688, 53, false, [](D& d) { return new ZEVAFDetailAnchor{d.id(), d.id()}; }},
        {"ZEVGCDetailAnchor", 32687, 54, false,
         [](D& d) { return new ZEVGCDetailAnchor{d.id(), d.id(), d.id()}; }},
        {"ZEVClassHeapUsageSummaryResourceAnchor", 32681, 56, true,
         [](D& d) { return new ZEVClassHeapUsageSummaryResourceAnchor{d.text(), d.id()}; }},
        {"ZEVWorkloadHeapUsageSummaryResourceAnchor", 32680, 57, true,
         [](D& d) {
             return new ZEVWorkloadHeapUsageSummaryResourceAnchor{d.text(), d.id(), d.text(), d.text(),
                                                                  d.number(0)};
         }},
        {"ZEVClassHeapUsageDetailResourceAnchor", 32679, 58, true,
         [](D& d) {
             return new ZEVClassHeapUsageDetailResourceAnchor{d.text(), d.id(), d.number(0), d.text(), d.text(),
                                                              d.text(), d.text(), d.number(0)};
         }},
        {"ZEVHeapObjectReferenceResourceAnchor", 32676, 61, true,
         [](D& d) {
             // Seventeen draws in this order; a replay copies them position by position.
             return new ZEVHeapObjectReferenceResourceAnchor{
                 d.text(), d.id(), d.number(0), d.text(), d.text(), d.text(), d.text(), d.number(0), d.number(0),
                 d.text(), d.number(0), d.text(), d.text(), d.text(), d.text(), d.number(0), d.number(0)};
         }},
        {"ZEVMessagesAnchor", 32674, 62, false, [](D&) { return new ZEVMessagesAnchor{}; }},
        {"ZEVWorkloadHeapAllocByMethodResourceAnchor", 32673, 63, true,
         [](D& d) {
             return new ZEVWorkloadHeapAllocByMethodResourceAnchor{d.text(), d.id(), d.text(), d.text(),
                                                                   d.number(0), d.text(), d.text(), d.number(0)};
         }},
        {"ZEVInflightSummaryAnchor", 32671, 64, true,
         [](D& d) {
             // The wide() keys draw from WidePool, so they include values beyond 32 bits and a
             // negative one.
             return new ZEVInflightSummaryAnchor{d.id(), d.text(), d.text(), d.text(), d.wide(), d.number(0)};
         }},
        {"ZEVInflightDetailAnchor", 32670, 65, true,
         [](D& d) {
             return new ZEVInflightDetailAnchor{d.id(), d.text(), d.text(), d.text(), d.wide(), d.number(0),
                                                d.wide()};
         }},
        {"ZEVCTGSummaryAnchor", 32669, 66, false,
         [](D& d) { return new ZEVCTGSummaryAnchor{d.id(), d.text(), d.text(), d.text()}; }},
        {"ZEVCacheAnchor", 32668, 67, true, [](D& d) { return new ZEVCacheAnchor{d.text()}; }},
        {"ZEVCacheTemplateAnchor", 32667, 68, true,
         [](D& d) { return new ZEVCacheTemplateAnchor{d.text(), d.number(-1)}; }},
        {"ZEVJ2CPoolAnchor", 32666, 69, true, [](D& d) { return new ZEVJ2CPoolAnchor{d.text(), d.number(-1)}; }},
        {"ZEVORBAnchor", 32665, 70, true, [](D& d) { return new ZEVORBAnchor{d.text()}; }},
        {"ZEVORBInterceptorAnchor", 32664, 71, true,
         [](D& d) { return new ZEVORBInterceptorAnchor{d.text(), d.number(-1)}; }},
        {"ZEVServletSessionsAnchor", 32662, 72, true,
         [](D& d) { return new ZEVServletSessionsAnchor{d.text(), d.number(-1)}; }},
        {"ZEVThreadPoolAnchor", 32663, 73, true,
         [](D& d) { return new ZEVThreadPoolAnchor{d.text(), d.number(-1)}; }},
        {"ZEVWLMClientAnchor", 32660, 74, true, [](D& d) { return new ZEVWLMClientAnchor{d.text()}; }},
        {"ZEVWLMServerAnchor", 32661, 75, true, [](D& d) { return new ZEVWLMServerAnchor{d.text()}; }},
        {"ZEVContentionByWorkloadResourceAnchor", 32658, 76, true,
         [](D& d) {
             return new ZEVContentionByWorkloadResourceAnchor{d.id(), d.text(), d.text(), d.number(0), d.text(),
                                                              d.text(), d.text(), d.text(), d.text()};
         }},
        {"ZEVContentionByMethodResourceAnchor", 32659, 77, true,
         [](D& d) {
             return new ZEVContentionByMethodResourceAnchor{d.id(), d.text(), d.text(), d.number(0), d.text(),
                                                            d.text(), d.number(0), d.text(), d.text(), d.text()};
         }},
        {"ZEVMonitorAccessByMethodSummeryResourceAnchor", 32657, 78, true,
         [](D& d) { return new ZEVMonitorAccessByMethodSummeryResourceAnchor{d.id(), d.text(), d.text()}; }},
        {"ZEVMonitorAccessByMethodNWorkloadResourceAnchor", 32656, 79, true,
         [](D& d) {
             return new ZEVMonitorAccessByMethodNWorkloadResourceAnchor{d.id(), d.text(), d.text(), d.number(0),
                                                                        d.text(), d.text(), d.text()};
         }},
    };
    return all;
}

namespace {

// Each anchor gets a fresh KeyDraw while rng is shared, so successive anchors continue one random
// sequence and a seed repeats a whole check. `draws`, when given, receives the values drawn;
// replay and redraw feed a Replay draw.
AnchorPtr make(const Entry& entry, std::mt19937& rng, KeyDraw::Mode mode,
               std::vector<long long>* draws = nullptr, const std::vector<long long>* replay = nullptr,
               double redraw = 0.0) {
    KeyDraw draw(rng, mode, replay, redraw);
    // The factory has finished before draws are read, so they hold every key of this anchor.
    AnchorPtr anchor(entry.make(draw));
    if (draws != nullptr) *draws = draw.draws();
    return anchor;
}

std::string describe(const ZEVResourceAnchor& anchor) {
    std::ostringstream out;
    const ZEVAnchorKeyTable* table = anchor.keyTable();
    out << "{type " << anchor.getSampleType();
    for (int i = 0; i < table->keyCount; ++i) {
        const ZEVAnchorKey& key = table->keys[i];
        out << ", " << key.name << "=";
        // Text keys are quoted, so an empty text shows as "".
        if (key.kind == ZEVAnchorKey::Text)
            out << '"' << key.text(anchor).data() << '"';
        else
            out << key.number(anchor);
    }
    out << "}";
    return out.str();
}

// True when the query gives a value in at least one compared key.
bool givesAComparedKey(const ZEVResourceAnchor& query) {
    const ZEVAnchorKeyTable* table = query.keyTable();
    for (int i = 0; i < table->keyCount; ++i) {
        const ZEVAnchorKey& key = table->keys[i];
        // A key counts only when it carries the Compared flag and isWildcard finds a real value in
        // it.
        if ((key.flags & ZEVAnchorKey::Compared) && !ZEVAnchorKeyTable::isWildcard(key, query)) return true;
    }
    return false;
}

}  // namespace

// Returns the empty string when both anchors use one key table and agree in every key and in the
// resource name; otherwise it describes the first difference found.
std::string keyDifference(const ZEVResourceAnchor& a, const ZEVResourceAnchor& b) {
    // Key tables are compared by address, so two distinct table objects count as different even
    // before any key is read.
    if (a.keyTable() != b.keyTable()) return "different key tables";
    const ZEVAnchorKeyTable* table = a.keyTable();
    for (int i = 0; i < table->keyCount; ++i) {
        const ZEVAnchorKey& key = table->keys[i];
        // Text keys are compared as std::string, so equal content in different storage counts as
        // the same.
        const bool same = key.kind == ZEVAnchorKey::Text
                              ? key.text(a).stdString() == key.text(b).stdString()
                              : key.number(a) == key.number(b);
        if (!same) return std::string("key ") + key.name + " differs: " + describe(a) + " vs " + describe(b);
    }
    if (std::string(a.getResourceName()) != b.getResourceName()) return "resource name differs";
    return "";
}

void checkIdentity(const Entry& entry) {
    // A fixed seed builds the same anchors on every run.
    std::mt19937 rng(7);
    AnchorPtr keyed = make(entry, rng, KeyDraw::NoWildcards);
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->isA(), entry.classId);
    EXPECT_EQ(static_cast<int>(keyed->getSampleType()), entry.sampleType);
    // With no wildcard drawn, isSpecific must return 1 exactly for entries marked
    // specificWhenKeyed.
    EXPECT_EQ(keyed->isSpecific(), entry.specificWhenKeyed ? 1 : 0) << describe(*keyed);
    AnchorPtr open = make(entry, rng, KeyDraw::AllWildcards);
    // The all-wildcard anchor must be non-specific only when the keyed one gives a compared key;
    // classes without one skip the check.
    if (givesAComparedKey(*keyed)) {
        EXPECT_EQ(open->isSpecific(), 0) << describe(*open);
    }
}

void checkEqualAnchorsHashAlike(const Entry& entry, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<AnchorPtr> pool;
    // Each anchor beside a near copy of it, so that some distinct anchors are equal.
    for (int i = 0; i < 30; ++i) {
        std::vector<long long> draws;
        // draws receives the filed anchor's values; the next anchor replays them with about 5%
        // redrawn, so many pairs come out equal.
        pool.push_back(make(entry, rng, KeyDraw::Filed, &draws));
        pool.push_back(make(entry, rng, KeyDraw::Replay, nullptr, &draws, 0.05));
    }
    // Counts ordered pairs, self pairs included: 60 anchors equal to themselves give 60, so more
    // than 60 needs at least one equal pair of distinct anchors, which counts twice.
    int equalPairs = 0;
    for (const AnchorPtr& a : pool) {
        // Equality and matching must both be reflexive.
        EXPECT_TRUE(a->isEqual(a.get())) << describe(*a);
        EXPECT_TRUE(a->doesItMatch(*a)) << describe(*a);
        for (const AnchorPtr& b : pool) {
            const bool equal = a->isEqual(b.get());
            // Equality must be symmetric.
            EXPECT_EQ(equal, b->isEqual(a.get())) << describe(*a) << " / " << describe(*b);
            if (!equal) continue;
            ++equalPairs;
            // Equal anchors must share both hash and hash key, or a hash lookup would miss one of
            // them.
            EXPECT_EQ(a->hash(), b->hash()) << describe(*a) << " / " << describe(*b);
            EXPECT_EQ(a->getHashKey(), b->getHashKey());
            // Equality must imply matching. The outer loop also visits (b, a), so both directions
            // are checked.
            EXPECT_TRUE(b->doesItMatch(*a)) << describe(*a) << " / " << describe(*b);
        }
    }
    EXPECT_GT(equalPairs, 60) << "the pools should make some distinct anchors equal";
}

void checkLookupFindsWhatScanFinds(const Entry& entry, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<AnchorPtr> store;
    std::vector<std::vector<long long>> drawsOf;
    std::unordered_multimap<unsigned, ZEVResourceAnchor*> byHash;
    // File as a server does: a new anchor only when no equal one is filed.
    for (int i = 0; i < 300; ++i) {
        std::vector<long long> draws;
        // Odd rounds file anchors with some wildcards; even rounds file fully keyed ones.
        AnchorPtr anchor = make(entry, rng, i % 2 ? KeyDraw::Filed : KeyDraw::NoWildcards, &draws);
        bool known = false;
        auto range = byHash.equal_range(anchor->hash());
        // Looks for an equal anchor only within the hash bucket, the same lookup later checked
        // against the scan.
        for (auto it = range.first; it != range.second && !known; ++it) known = it->second->isEqual(anchor.get());
        if (known) continue;
        byHash.emplace(anchor->hash(), anchor.get());
        // drawsOf stays parallel to store. It is never empty, because the first anchor always gets
        // filed.
        drawsOf.push_back(draws);
        store.push_back(std::move(anchor));
    }

    int specificQueries = 0;
    int specificHits = 0;
    for (int i = 0; i < 600; ++i) {
        const std::vector<long long>& base = drawsOf[std::uniform_int_distribution<std::size_t>(0, drawsOf.size() - 1)(rng)];
        AnchorPtr query;
        // Five kinds of query: an exact replay of a filed anchor, replays with 25% or 10% of keys
        // redrawn, a fresh fully keyed anchor, and a Query-mode draw with a wildcard half the
        // time.
        switch (i % 5) {
            case 0: query = make(entry, rng, KeyDraw::Replay, nullptr, &base, 0.0); break;
            case 1: query = make(entry, rng, KeyDraw::Replay, nullptr, &base, 0.25); break;
            case 2: query = make(entry, rng, KeyDraw::NoWildcards); break;
            case 3: query = make(entry, rng, KeyDraw::Query); break;
            default: query = make(entry, rng, KeyDraw::Replay, nullptr, &base, 0.1); break;
        }
        // The scan is the reference: every stored anchor that matches the query.
        std::set<const ZEVResourceAnchor*> scanned;
        for (const AnchorPtr& stored : store) {
            if (stored->doesItMatch(*query)) scanned.insert(stored.get());
            // Equality must imply matching here too.
            if (stored->isEqual(query.get())) {
                EXPECT_TRUE(stored->doesItMatch(*query)) << describe(*stored) << " / " << describe(*query);
            }
        }
        // Only specific queries are answered by hash lookup, so only they are compared with the
        // scan.
        if (!query->isSpecific()) continue;
        ++specificQueries;
        std::set<const ZEVResourceAnchor*> looked;
        auto range = byHash.equal_range(query->hash());
        for (auto it = range.first; it != range.second; ++it)
            if (it->second->isEqual(query.get())) looked.insert(it->second);
        // For a specific query, the anchors that match must be exactly the equal anchors in its
        // hash bucket.
        EXPECT_EQ(looked, scanned) << "specific query " << describe(*query) << ": lookup found " << looked.size()
                                   << ", scan found " << scanned.size();
        if (!scanned.empty()) ++specificHits;
    }
    // Entries specific when keyed must give more than 20 specific queries out of 600 and more than
    // 5 with hits; other entries must give none.
    if (entry.specificWhenKeyed) {
        EXPECT_GT(specificQueries, 20);
        EXPECT_GT(specificHits, 5);
    } else {
        EXPECT_EQ(specificQueries, 0);
    }
}

void checkCloneKeepsEverything(const Entry& entry, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<AnchorPtr> stored;
    for (int i = 0; i < 30; ++i) stored.push_back(make(entry, rng, KeyDraw::Filed));
    for (int i = 0; i < 60; ++i) {
        AnchorPtr original = make(entry, rng, i % 2 ? KeyDraw::Filed : KeyDraw::Query);
        // The hash is read before cloning, so the clone must reproduce the original's hash.
        const unsigned hashBefore = original->hash();
        AnchorPtr copy(original->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->isA(), original->isA());
        EXPECT_EQ(copy->getSampleType(), original->getSampleType());
        EXPECT_EQ(keyDifference(*original, *copy), "");
        EXPECT_TRUE(copy->isEqual(original.get()));
        EXPECT_TRUE(original->isEqual(copy.get()));
        EXPECT_EQ(copy->hash(), hashBefore);
        EXPECT_EQ(copy->isSpecific(), original->isSpecific());
        // A kept clone covers later queries exactly as the query it was made from.
        for (const AnchorPtr& other : stored) {
            EXPECT_EQ(other->doesItMatch(*copy), other->doesItMatch(*original));
            EXPECT_EQ(copy->doesItMatch(*other), original->doesItMatch(*other));
        }
    }
}

void checkWildcardsFromQueryOnly(const Entry& entry, unsigned seed) {
    std::mt19937 rng(seed);
    // One all-wildcard anchor serves as the query in all 100 rounds.
    AnchorPtr everything = make(entry, rng, KeyDraw::AllWildcards);
    for (int i = 0; i < 100; ++i) {
        AnchorPtr stored = make(entry, rng, KeyDraw::Filed);
        // Every filed anchor must match the all-wildcard query, whatever keys it holds.
        EXPECT_TRUE(stored->doesItMatch(*everything)) << describe(*stored);
        AnchorPtr keyed = make(entry, rng, KeyDraw::NoWildcards);
        if (!givesAComparedKey(*keyed)) continue;
        // A filed anchor holding wildcard values is no wildcard itself ...
        EXPECT_FALSE(everything->doesItMatch(*keyed)) << describe(*keyed);
        // ... while the same values in a query match the keyed anchor.
        EXPECT_TRUE(keyed->doesItMatch(*everything)) << describe(*keyed);
    }
}

// When `all` is entries(), its 48 entries make 48·47 ordered pairs and, at 3 rounds each, 6768
// rounds.
void checkNoCrossClassEquality(const std::vector<Entry>& all, unsigned seed) {
    std::mt19937 rng(seed);
    for (const Entry& x : all) {
        for (const Entry& y : all) {
            // Skips the same entry by address. Pairs are ordered, so each class is tried on both
            // sides.
            if (&x == &y) continue;
            for (int round = 0; round < 3; ++round) {
                AnchorPtr a = make(x, rng, KeyDraw::Filed);
                AnchorPtr b = make(y, rng, KeyDraw::Filed);
                AnchorPtr open = make(y, rng, KeyDraw::AllWildcards);
                EXPECT_FALSE(a->isEqual(b.get())) << x.name << " equals " << y.name;
                EXPECT_FALSE(a->doesItMatch(*b)) << x.name << " matches " << y.name;
                // Even an all-wildcard query of another class must not match.
                EXPECT_FALSE(a->doesItMatch(*open)) << x.name << " matches an open " << y.name;
            }
        }
    }
}

}  // namespace anchorkit
