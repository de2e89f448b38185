/*
 * Defines the passes, row builders and identities of four test tables: ZVPLAIN walks the test's
 * plain items, ZVTWICE and ZVCOLS retrieve type-9 then type-8 samples per subnode, and ZVPUSHD
 * reads the events a TestEventSource keeps. Each table's ZEVTableOwnSource joins its pass function
 * to its row builder (none for ZVCOLS) and goes to the defining macro. The passes record what they
 * saw on the agent object (passes, stoppedAt, retrievals, eighths) for tests to check. Each
 * TestEventSource registers itself by subnode in a map under its own mutex, so a pass finds the
 * source of the subnode it runs for.
 */
#include "TestPassTables.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/appserver/ZEVApplicationServerBase.h"

#include <algorithm>
#include <cstring>
#include <map>

ZEV_TRACE_UNIT("ZEVTPASS");

namespace {
// Blank-fills, then copies at most width bytes with no terminator, so longer text is cut. Example:
// width 8, "ab" gives "ab" and six spaces.
void putText(char* field, std::size_t width, const std::string& text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}
// Trims trailing blanks; on an all-blank field find_last_not_of gives npos, and npos + 1 wraps to
// 0, so the result is "".
std::string fieldText(const char* field, std::size_t width) {
    std::string text(field, width);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}
}  // namespace

// ---- ZVPLAIN -------------------------------------------------------------------------------

std::vector<PlainItem>& plainItems() {
    // Built on first use and kept for the process, so items stay until a test changes them.
    static std::vector<PlainItem> items;
    return items;
}

namespace {
using PlainPass = ZEVTablePassOf<zev_zvplain_agent, PlainItem>;

void zvplainPass(PlainPass& pass) {
    zev_zvplain_agent& agent = pass.agent();
    ++agent.passes;
    const std::vector<PlainItem>& items = plainItems();
    // Backward only for an extended request that is not ascending. Example: three items walked
    // backward, i = 0 picks index 2.
    const bool forward = !pass->extended() || pass->ascending();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PlainItem& item = items[forward ? i : items.size() - 1 - i];
        if (!pass.add(&item, nullptr)) {
            // Counts the refused item too: a refusal at i = 1 leaves stoppedAt 2.
            agent.stoppedAt = static_cast<int>(i + 1);
            return;
        }
    }
}

constexpr ZEVTableDescription::Identity zvplainIdentity{
    "@(#) AXO: ZEV.ZVPLAIN, version: 0001 on 12/14/26 09:00:00", 0, 180, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 1> zvplainFilters{{"TAG"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zvplainExtraKeywords{};
constexpr ZEVTableOwnSource<zev_zvplain_agent, PlainItem> zvplainSource{
    ZEVTableRowSource::OncePerRequest, ZEVTableRowSource::ParmaRowLimit, &zvplainPass, &setRow};
}  // namespace

ZEV_TABLE_DEFINE_PASS(zvplain, ZVPLAIN, ZVPLAIN_COLUMNS, zvplainIdentity, zvplainFilters,
                      zvplainExtraKeywords, zvplainSource)

// Defined after the table that names it (ZVTWICE's comes before its table): either order
// compiles.
void setRow(zev_zvplain_data_t* row, const PlainItem* item, const ZEVApplicationServerBase*) {
    putText(row->name, sizeof row->name, item->name);
    // Reads the tag already in the row, so tag must be filled before this builder runs. Example:
    // tag "t1" and name "a" give label "t1:a".
    putText(row->label, sizeof row->label, fieldText(row->tag, sizeof row->tag) + ":" + item->name);
    row->value = item->value;
}

// ---- ZVTWICE -------------------------------------------------------------------------------

void setRow(zev_zvtwice_data_t* row, const ZEVSample* sample, const ZEVApplicationServerBase* server) {
    // Without a server, originnode and server_nam are left blank.
    putText(row->originnode, sizeof row->originnode, server ? server->getSubnodeName() : "");
    putText(row->server_nam, sizeof row->server_nam, server ? server->getResourceName() : "");
    RWCString name = sample->getStringData(6);
    putText(row->res_name, sizeof row->res_name, std::string(name.data(), name.length()));
    row->kind = static_cast<int>(sample->getSampleType());
    // Keys 62 and 17 are the ones the extra keywords name size and calls.
    row->size = static_cast<int>(sample->getNumericData(62));
    row->calls = static_cast<int>(sample->getNumericData(17));
}

namespace {
using HeapPass = ZEVTablePassOf<zev_zvtwice_agent, ZEVSample>;

// The first retrieval's test: only resources of size 500 or more make rows.
unsigned zvtwiceLargeOnly(ZEVSampleCallbackParms* parms, const void* item,
                          const ZEVApplicationServerBase* server) {
    const ZEVSample* sample = static_cast<const ZEVSample*>(item);
    // Only type-9 samples of size 500 or more are added; the callback answers 0 either way.
    if (sample->getSampleType() == 9 && sample->getNumericData(62) >= 500)
        HeapPass::of(parms).add(sample, server);
    return 0;
}

void zvtwicePass(HeapPass& pass) {
    const char* subnode = pass->subnode();
    ZEVResourceAnchor first(static_cast<ZEVSample::_SampleType>(9), pass->filters().text(2));
    unsigned rc = pass->getSamples(&zvtwiceLargeOnly, first, pass->sampleKind(), pass->newSample());
    // Recorded before rc is checked, so failed retrievals appear too; a null subnode shows as an
    // empty name before the colon.
    pass.agent().retrievals.push_back(std::string(subnode ? subnode : "") + ":" + std::to_string(rc));
    // A failed first retrieval skips the second.
    if (rc != 0) {
        pass->errorGettingSamples(rc);
        return;
    }
    ZEVResourceAnchor second(static_cast<ZEVSample::_SampleType>(8), "");
    // The second retrieval adds every type-8 sample; its code is not looked at.
    pass->getSamples(&HeapPass::addEach, second, pass->sampleKind(), pass->newSample());
}

constexpr ZEVTableDescription::Identity zvtwiceIdentity{
    "@(#) AXO: ZEV.ZVTWICE, version: 0001 on 12/14/26 09:00:00", 9, 188, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 1> zvtwiceFilters{{"RES_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 2> zvtwiceExtraKeywords{{{"size", 62, 0}, {"calls", 17, 0}}};
constexpr ZEVTableOwnSource<zev_zvtwice_agent, ZEVSample> zvtwiceSource{
    ZEVTableRowSource::SubnodesOrHistory, ZEVTableRowSource::ParmaWhole, &zvtwicePass, &setRow};
}  // namespace

ZEV_TABLE_DEFINE_PASS(zvtwice, ZVTWICE, ZVTWICE_COLUMNS, zvtwiceIdentity, zvtwiceFilters,
                      zvtwiceExtraKeywords, zvtwiceSource)

// ---- ZVCOLS --------------------------------------------------------------------------------

void zvcolsEighths(ZEVTableRowContext& context) {
    // Type-8 rows number themselves in build order and other rows get 0. Example: a pass meeting
    // two type-8 samples gives them 1 and 2.
    const bool eight = context.sample->getSampleType() == 8;
    context.setInteger(eight ? ++context.agent<zev_zvcols_agent>().eighths : 0);
}

namespace {
using ColsPass = ZEVTablePassOf<zev_zvcols_agent, ZEVSample>;

void zvcolsPass(ColsPass& pass) {
    // Reset per pass so the numbering restarts at 1.
    pass.agent().eighths = 0;
    for (int type : {9, 8}) {
        ZEVResourceAnchor query(static_cast<ZEVSample::_SampleType>(type), "");
        pass->getSamples(&ColsPass::addEach, query, pass->sampleKind(), pass->newSample());
    }
}

constexpr ZEVTableDescription::Identity zvcolsIdentity{
    "@(#) AXO: ZEV.ZVCOLS, version: 0001 on 12/15/26 09:00:00", 9, 184, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 0> zvcolsFilters{};
// The calls of key 17 sort too, though no column shows them.
constexpr std::array<ZEVAgent::_KeywordTable, 2> zvcolsKeywords{{{"calls", 17, 0}, {"size", 62, 0}}};
constexpr ZEVTableOwnSource<zev_zvcols_agent, ZEVSample> zvcolsSource{
    ZEVTableRowSource::SubnodesOrHistory, ZEVTableRowSource::ParmaWhole, &zvcolsPass, nullptr};
}  // namespace

ZEV_TABLE_DEFINE_PASS_KEYWORDS(zvcols, ZVCOLS, ZVCOLS_COLUMNS, zvcolsIdentity, zvcolsFilters,
                               zvcolsKeywords, zvcolsSource)

// ---- ZVPUSHD -------------------------------------------------------------------------------

namespace {
using EventPass = ZEVTablePassOf<zev_zvpushd_agent, TestEvent>;

// Function-local statics, built on first use, guard and hold the registry of sources by subnode.
std::mutex& sourcesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::string, TestEventSource*>& sources() {
    static std::map<std::string, TestEventSource*> map;
    return map;
}

void zvpushdPass(EventPass& pass) {
    // A null subnode is looked up as "".
    TestEventSource* source = TestEventSource::find(pass->subnode());
    if (!source) {
        // A subnode without a source ends the pass with this error and no rows.
        pass->errorGettingSamples(ZEVReturnCode::UnableLocateApplicationServer);
        return;
    }
    // Runs before handTo takes the source's lock, so it may call file without deadlocking.
    if (source->beforeRead) source->beforeRead();
    source->handTo(pass);
}

constexpr ZEVTableDescription::Identity zvpushdIdentity{
    "@(#) AXO: ZEV.ZVPUSHD, version: 0001 on 12/14/26 09:00:00", 15, 80, 25,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 0> zvpushdFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zvpushdExtraKeywords{};
constexpr ZEVTableOwnSource<zev_zvpushd_agent, TestEvent> zvpushdSource{
    ZEVTableRowSource::EverySubnode, ZEVTableRowSource::ParmaNotTaken, &zvpushdPass, &setRow};
}  // namespace

ZEV_TABLE_DEFINE_PUSHED(zvpushd, ZVPUSHD, ZVPUSHD_COLUMNS, zvpushdIdentity, zvpushdFilters,
                        zvpushdExtraKeywords, zvpushdSource)

// A pushed table's builder, defined after its table too.
void setRow(zev_zvpushd_data_t* row, const TestEvent* event, const ZEVApplicationServerBase* server) {
    putText(row->originnode, sizeof row->originnode, event->subnode);
    // Zero-filled first; text of 30 bytes or more fills msg with no terminator.
    std::memset(row->msg, 0, sizeof row->msg);
    std::memcpy(row->msg, event->text.data(), std::min(sizeof row->msg, event->text.size()));
    row->seq = event->seq;
    putText(row->server_nam, sizeof row->server_nam, server ? server->getResourceName() : "");
}

TestEventSource::TestEventSource(const std::string& subnode, std::size_t retain)
    : subnode_(subnode), retain_(retain) {
    std::lock_guard<std::mutex> hold(sourcesMutex());
    // A later source of the same subnode replaces the earlier one in the map.
    sources()[subnode_] = this;
}

TestEventSource::~TestEventSource() {
    std::lock_guard<std::mutex> hold(sourcesMutex());
    sources().erase(subnode_);
}

unsigned TestEventSource::file(int seq, const std::string& text) {
    const TestEvent event{subnode_, seq, text};
    std::lock_guard<std::mutex> hold(mutex_);
    // Keeps only the newest retain events. Example: retain 2 and events 1, 2, 3 leave 2 and 3;
    // retain 0 keeps none.
    history_.push_back(event);
    while (history_.size() > retain_) history_.pop_front();
    // Pushed while mutex_ is held, so a pass in handTo never sees the history between the store
    // and the push.
    return zev_zvpushd_agent::emitEvent(&event, nullptr);
}

void TestEventSource::handTo(EventPass& pass) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The answers of add are ignored; every retained event is offered.
    for (const TestEvent& event : history_) pass.add(&event, nullptr);
}

TestEventSource* TestEventSource::find(const char* subnode) {
    std::lock_guard<std::mutex> hold(sourcesMutex());
    auto found = sources().find(subnode ? subnode : "");
    return found == sources().end() ? nullptr : found->second;
}
