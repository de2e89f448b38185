/*
 * Defines the test-only tables declared in TestTables.h and the sample class they show. Two
 * callbacks fill ZVTESTA's computed columns. Each table then gets constexpr identity, filter and
 * keyword data for ZEV_TABLE_DEFINE, plus a buildQueryAnchor that returns a newly allocated
 * resource anchor over sample type 9 or 8. ZVTESTO's and ZVTESTP's builders also store the LIM
 * value they read in globals that tests inspect. TableSample keeps its string keys in a map,
 * shares one key placement array, and counts live and peak instances through shared atomics.
 */
#include "TestTables.h"

#include "TestPassTables.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/core/ZEVExtendedFilter.h"

#include <stdexcept>

ZEV_TRACE_UNIT("ZEVTTEST");

void zvtestaDoubleCalls(ZEVTableRowContext& context) {
    zev_zvtesta_agent& agent = context.agent<zev_zvtesta_agent>();
    // The check comes before the increment. With raiseAtRow 2, rows 0 and 1 pass and the third row
    // throws. `doubled` then stays at 2, so every later row of the same agent throws too. The
    // default of -1 never matches, because doubled starts at 0 and only grows.
    if (agent.doubled == agent.raiseAtRow) throw std::runtime_error("a computed column failed");
    long long calls = context.sample->getNumericData(65);
    // -1 passes through unchanged and any other value is doubled, e.g. 21 becomes 42.
    context.setInteger(calls == -1 ? -1 : 2 * calls);
    // Counted only after the column is written, so `doubled` equals the rows this agent has
    // filled.
    ++agent.doubled;
}

void zvtestaCountOthers(ZEVTableRowContext& context) {
    // The local struct supplies a static function with the callback signature nestedQuery takes.
    // It has no captures, so it reaches the agent only through parms->tableAgent.
    struct Count {
        static unsigned callback(ZEVSampleCallbackParms* parms, const void* sample,
                                 const ZEVApplicationServerBase*) {
            // Only samples whose own type is 8 are counted, whatever the anchor returned.
            if (static_cast<const ZEVSample*>(sample)->getSampleType() == 8)
                ++static_cast<zev_zvtesta_agent*>(parms->tableAgent)->counted;
            return 0;
        }
    };
    zev_zvtesta_agent& agent = context.agent<zev_zvtesta_agent>();
    // Reset for every row, so each row shows only its own nested query's count rather than a
    // running total.
    agent.counted = 0;
    context.nestedQuery(&Count::callback, ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(8), ""));
    context.setInteger(agent.counted);
}

namespace {
// 9 matches the sample type buildQueryAnchor uses. 736 equals the end of the last column, spare (8
// bytes at 728).
constexpr ZEVTableDescription::Identity zvtestaIdentity{
    "@(#) AXO: ZEV.ZVTESTA, version: 0001 on 12/14/26 09:00:00", 9, 736, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 2> zvtestaFilters{{"RES_NAME", "SUMMARY"}};
// Key 310 is shown by no ZVTESTA column; those columns read keys 6, 17, 65, 305 and 62.
constexpr std::array<ZEVAgent::_KeywordTable, 1> zvtestaExtraKeywords{{{"hidden", 310, 0}}};
}  // namespace

ZEV_TABLE_DEFINE(zvtesta, ZVTESTA, ZVTESTA_COLUMNS, zvtestaIdentity, zvtestaFilters,
                 zvtestaExtraKeywords)

ZEVResourceAnchor* zev_zvtesta_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // Returns null before anything is allocated, so nothing is created while the switch is set.
    if (zvtestaQueryAnchorFails) return nullptr;
    // The caller is left holding this heap anchor: type 9, named by the text of filter value 2.
    return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(9), values.text(2));
}

namespace {
// 8 matches the type-8 anchor below, and 552 equals the end of its last column, calls (4 bytes at
// 548).
constexpr ZEVTableDescription::Identity zvtestcIdentity{
    "@(#) AXO: ZEV.ZVTESTC, version: 0001 on 12/14/26 09:00:00", 8, 552, 25,
    ZEVTableDescription::SortOnRowLimit};
// ZVTESTC accepts no filters and adds no keywords.
constexpr std::array<const char*, 0> zvtestcFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zvtestcExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zvtestc, ZVTESTC, ZVTESTC_COLUMNS, zvtestcIdentity, zvtestcFilters,
                 zvtestcExtraKeywords)

ZEVResourceAnchor* zev_zvtestc_agent::buildQueryAnchor(const ZEVTableFilterValues&) {
    // The filter values are ignored, so every request anchors on type 8.
    return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(8), "");
}

// Each buildQueryAnchor call of ZVTESTO or ZVTESTP overwrites its value with filter integer 3.
// Nothing here resets them, so a test should compare against a LIM it set itself.
long long zvtestoLastLimit = 0;
long long zvtestpLastLimit = 0;

namespace {
// Counts every sample it is asked about, then keeps all except those whose string key 6 is
// "delta".
bool zvtestoKeep(vuaxo& request, const ZEVSample& sample, const ZEVApplicationServerBase*) {
    // The request is cast to the ZVTESTO agent, so this test may only be installed on that table.
    ++static_cast<zev_zvtesto_agent&>(request).tested;
    return sample.getStringData(6) != RWCString("delta");
}
// Counts every sample passed to the hook, whatever the sample holds.
void zvtestoHook(vuaxo& request, const ZEVSample&, const ZEVApplicationServerBase*) {
    ++static_cast<zev_zvtesto_agent&>(request).hooked;
}
// Every historical sample, ascending by size.
ZEVAgent::ExtendedFilter* zvtestoHistoryFilter() {
    // Key 62 is the key of the size column, value(62).
    return new ZEVAgent::ExtendedFilter(9999999, ZEVAgent::ExtendedFilter::Ascending,
                                        ZEVAgent::GetNewSampleAllowed, 62,
                                        ZEVAgent::ExtendedFilter::SortByValue);
}
// Each with* option applies to the result of the previous one, so the whole chained identity is
// still a compile-time constant.
constexpr auto zvtestoIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZVTESTO, version: 0001 on 12/14/26 09:00:00", 9,
                                  780, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::OneUnlessSituation)
        .withAbsentInteger(0)
        .withEntryName("ZVOPTS")
        .withEnteredName("ZVOPTSIN")
        .withDumpName("zvoptsrow")
        .withSampleTest(&zvtestoKeep)
        .withHistoryFilter(&zvtestoHistoryFilter)
        .withSampleHook(&zvtestoHook);
constexpr std::array<const char*, 3> zvtestoFilters{{"RES_NAME", "LIM", "SECRET"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zvtestoExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zvtesto, ZVTESTO, ZVTESTO_COLUMNS, zvtestoIdentity, zvtestoFilters,
                 zvtestoExtraKeywords)

ZEVResourceAnchor* zev_zvtesto_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // Stored before the anchor is made, so a test can see which LIM value the request passed.
    zvtestoLastLimit = values.integer(3);
    return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(9), values.text(2));
}

namespace {
// 708 equals the end of ZVTESTP's last column, lim (4 bytes at 704).
constexpr auto zvtestpIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZVTESTP, version: 0001 on 12/14/26 09:00:00", 9,
                                  708, 20, ZEVTableDescription::SortOnKey}
        .withSamples(ZEVTableDescription::AlwaysCurrent)
        .withNewSample(ZEVTableDescription::AlwaysOne);
constexpr std::array<const char*, 2> zvtestpFilters{{"RES_NAME", "LIM"}};
// size has no row, calls sorts by the busy counter, hidden shows in no column.
constexpr std::array<ZEVAgent::_KeywordTable, 2> zvtestpKeywords{{{"hidden", 310, 0},
                                                                  {"calls", 314, 0}}};
}  // namespace

// The _KEYWORDS form takes zvtestpKeywords as the table's explicit keyword table rather than as
// extra keywords.
ZEV_TABLE_DEFINE_KEYWORDS(zvtestp, ZVTESTP, ZVTESTP_COLUMNS, zvtestpIdentity, zvtestpFilters,
                          zvtestpKeywords)

ZEVResourceAnchor* zev_zvtestp_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    zvtestpLastLimit = values.integer(3);
    return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(9), values.text(2));
}

namespace {
// Only the new-sample flag differs from the base identity; 552 equals the end of the calls column
// at 548.
constexpr auto zvtestzIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZVTESTZ, version: 0001 on 12/14/26 09:00:00", 9,
                                  552, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::AlwaysZero);
constexpr std::array<const char*, 0> zvtestzFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zvtestzExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zvtestz, ZVTESTZ, ZVTESTZ_COLUMNS, zvtestzIdentity, zvtestzFilters,
                 zvtestzExtraKeywords)

ZEVResourceAnchor* zev_zvtestz_agent::buildQueryAnchor(const ZEVTableFilterValues&) {
    return new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(9), "");
}

// Every table listed in ZEV_TEST_TABLES joins the one group that TestTables::group returns.
ZEV_TABLE_GROUP(TestTables, "test_tables", ZEV_TEST_TABLES)

namespace {
// The keys every TableSample carries. TableKeyCount is derived from the array, so adding a key
// keeps the two in step.
const unsigned TableKeys[] = {17, 62, 65, 305, 314, 310};
const unsigned TableKeyCount = sizeof(TableKeys) / sizeof(TableKeys[0]);
ZEVKeyPlacementArray& placement() {
    // A function-local static is built once, on first use, and shared by every TableSample.
    static ZEVKeyPlacementArray array(TableKeys, TableKeyCount);
    return array;
}
}  // namespace

// Shared by all TableSample instances across threads: live is the current count, peak the highest
// seen since the last reset.
std::atomic<int> TableSample::live{0};
std::atomic<int> TableSample::peak{0};

// Raises live, then lifts peak to the new count if it is higher. Example: live going 3→4 with peak
// 3 sets peak to 4; with peak 5 it stays 5.
void TableSample::counted() {
    const int now = ++live;
    int seen = peak.load();
    // On failure compare_exchange_weak reloads `seen`, so the loop retries until peak is at least
    // `now`.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

TableSample::TableSample(int sampleType, const char* name, unsigned long time, unsigned interval)
    : ZEVSample(TableKeyCount, TableKeys), type(sampleType) {
    saveNumericData(SampleTimeKey, static_cast<long long>(time));
    saveNumericData(IntervalKey, interval);
    // The name is written straight into the map rather than through saveStringData.
    strings[6] = name;
    counted();
}

TableSample::TableSample(const TableSample& other)
    : ZEVSample(other), type(other.type), strings(other.strings) {
    counted();
}

// Lowers live only, so peak keeps the highest count until resetPeak.
TableSample::~TableSample() { --live; }

const int* TableSample::getKeyPlacementArray() const { return placement().get(); }

// A sample without string key 6 gets an anchor with an empty name, since getStringData then
// returns an empty string.
RWCollectable* TableSample::getResourceAnchor() const {
    return new ZEVResourceAnchor(static_cast<_SampleType>(type), getStringData(6).data());
}

// A null text is stored as an empty string, and an existing key is overwritten.
void TableSample::saveStringData(int key, const char* text) { strings[key] = text ? text : ""; }

RWCString TableSample::getStringData(int key) const {
    auto found = strings.find(key);
    // A missing key gives a default RWCString instead of adding an entry.
    return found == strings.end() ? RWCString() : RWCString(found->second.c_str());
}
