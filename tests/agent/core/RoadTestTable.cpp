/*
 * Provides a test table, ROADTEST, through which the framework reads agent samples as rows.
 * RoadManager makes a RoadAgent for each request. Its TakeSample reads the ORIGINNODE, NAME and
 * VALUE filters and asks the agent for samples of the test's chosen type, making one pass per
 * subnode, or a single pass for history. sampleCallback turns each matching sample into a
 * roadtest_data_t row. What each request saw is stored in seen under seenMutex for lastSeen.
 */
#include "RoadTestTable.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVComponentTraceEntryArgument.h"
#include "agent/runtime/ZEVPortable.h"
#include "agent/runtime/ZEVRecovery.h"
#include "platform/framework/ColumnInfo.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/vuaxo.h"
#include "platform/rw/RWBinaryTree.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <cstring>

namespace {

// These are the four keys in the order RowSample stores them; the placement array is built from
// the same list.
const unsigned RowSampleKeys[] = {RowSample::ValueKey, RowSample::RateKey, RowSample::PercentKey, RowSample::BaseKey};
ZEVKeyPlacementArray rowSamplePlacement(RowSampleKeys, 4);

// Offsets and widths into roadtest_data_t: 32 bytes for the text columns and 4 for the integers.
// GetColumnInfo and ColumnIsException both read this array.
ColumnInfo columns[] = {
    {const_cast<char*>("originnode"), offsetof(roadtest_data_t, originnode), 32, COLUMNINFO_TYPE_CHAR},
    {const_cast<char*>("name"), offsetof(roadtest_data_t, name), 32, COLUMNINFO_TYPE_CHAR},
    {const_cast<char*>("value"), offsetof(roadtest_data_t, value), 4, COLUMNINFO_TYPE_INTEGER},
    {const_cast<char*>("rate"), offsetof(roadtest_data_t, rate), 4, COLUMNINFO_TYPE_INTEGER},
    {const_cast<char*>("percent"), offsetof(roadtest_data_t, percent), 4, COLUMNINFO_TYPE_INTEGER},
};
const int NumColumns = sizeof columns / sizeof columns[0];

// Filter keywords map to sample keys here. value and mem_free both name ValueKey, and the null
// entry ends the table.
const ZEVAgent::_KeywordTable KeywordTable[] = {
    {"value", RowSample::ValueKey, 0},
    {"mem_free", RowSample::ValueKey, 0},
    {"rate", RowSample::RateKey, 1},
    {"percent", RowSample::PercentKey, 2},
    {nullptr, 0, 0},
};

std::mutex seenMutex;
RoadTestTable::Seen seen;
std::atomic<int> sampleType{9};
std::atomic<int> traceSwitch{0};

// Blank-pads a fixed-width field with no terminator and cuts longer values: "abc" in 32 bytes
// becomes abc followed by 29 blanks.
void fill(char* field, std::size_t width, const char* value) {
    std::memset(field, ' ', width);
    std::size_t length = std::strlen(value);
    std::memcpy(field, value, length < width ? length : width);
}

std::string trimmed(const RWCString& value) {
    std::string text(value.data(), value.length());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class RoadAgent : public vuaxo {
public:
    RoadAgent(RequestDetail* request, ContextInfo* context, TableManager* manager) : vuaxo(request, context, manager) {
        SetRowSize(sizeof(roadtest_data_t));
        SetAllocationDefault(4);
    }
    unsigned long NumColumns() override { return ::NumColumns; }
    unsigned long GetColumnInfo(ColumnInfo* info, int index) override {
        // Indexes outside 0 to 4 answer an error code instead of reading past the array.
        if (index < 0 || index >= ::NumColumns) return 0x21060007;
        *info = columns[index];
        return 0;
    }
    // The column is found by name without regard to case. Text columns go to IsException with
    // their width, and integers are copied out of the row bytes first. An unknown column answers
    // 0.
    unsigned long ColumnIsException(char* row, char* column, _IntfOper oper, char* value) override {
        for (const ColumnInfo& c : columns) {
            if (ZEVstricmp(c.name, column) != 0) continue;
            if (c.type == COLUMNINFO_TYPE_CHAR) return IsException(oper, row + c.offset, value, c.size);
            int number;
            std::memcpy(&number, row + c.offset, sizeof number);
            return IsException(oper, number, value);
        }
        return 0;
    }

    void TakeSample() override {
        ZEVProtect("ZEVTROAD", "RoadAgent::TakeSample", [&] { takeSample(); });
    }

    static unsigned sampleCallback(ZEVSampleCallbackParms* parms, const void* data,
                                   const ZEVApplicationServerBase* server) {
        const ZEVSample* sample = static_cast<const ZEVSample*>(data);
        if (sample->getSampleType() != sampleType.load()) return 0;
        // When the sorted-sample collector takes the sample, no row is made now; pass later
        // replays the collected samples through this callback.
        if (ZEVAgent::SortedSample::collect(parms, sample, server)) return 0;
        roadtest_data_t row;
        fill(row.originnode, sizeof row.originnode, server ? server->getSubnodeName() : "");
        fill(row.name, sizeof row.name, sample->getResourceName().data());
        // The 64-bit sample values are narrowed to int to fit the 4-byte columns.
        row.value = static_cast<int>(sample->getNumericData(RowSample::ValueKey));
        row.rate = static_cast<int>(sample->getRate(RowSample::RateKey));
        row.percent = static_cast<int>(sample->getPercent(RowSample::PercentKey));
        RoadAgent* agent = static_cast<RoadAgent*>(parms->tableAgent);
        // Only rows that pass the request's exception check are inserted.
        if (agent->CheckForException(&row)) agent->InsertRow(&row);
        return 0;
    }

private:
    void takeSample() {
        ZEVAgent* agent = ZEVAgent::getAgent();
        if (!agent) return;
        RoadTestTable::Seen now;
        // A trace entry exists only while component trace is active, and now.traceEntry records
        // whether one did.
        ZEVAgentFrameworkComponentTraceEntry* entry =
            agent->isComponentTraceActive() ? new ZEVAgentFrameworkComponentTraceEntry("ROADTEST") : nullptr;
        now.traceEntry = entry != nullptr;
        RWCString originnode, name, value;
        const ZEVAgent::_FilterTableDef filters[] = {
            {&originnode, "ORIGINNODE"}, {&name, "NAME"}, {&value, "VALUE"}};
        ZEVAgent::ExtendedFilter* extended = nullptr;
        // This fills the three filter texts and may allocate an extended filter, which this method
        // deletes after the passes.
        ZEVAgent::extractFilterInfo(*this, filters, 3, traceSwitch.load(), entry, KeywordTable, &extended);
        now.originnode = std::string(originnode.data(), originnode.length());
        now.name = std::string(name.data(), name.length());
        now.value = std::string(value.data(), value.length());
        now.hadExtendedFilter = extended != nullptr;
        // The name filter may carry trailing blanks, so it is trimmed before it becomes the query.
        ZEVResourceAnchor query(static_cast<ZEVSample::_SampleType>(sampleType.load()), trimmed(name).c_str());
        // A history request makes one pass for the originnode filter. A current request walks the
        // subnodes from the start and makes one pass for each.
        if (IsHistoryRequest()) {
            pass(*agent, trimmed(originnode).c_str(), query, extended, now);
        } else {
            ResetGetSubnode();
            while (const char* subnode = GetSubnode()) pass(*agent, subnode, query, extended, now);
        }
        delete extended;
        if (entry) {
            // The trace arguments are copied before the entry is saved, and the entry is deleted
            // here only when saveComponentTraceEntry answers 0.
            RWSlistCollectablesIterator next(const_cast<RWSlistCollectables&>(entry->getArguments()));
            while (RWCollectable* item = next()) {
                auto* argument = static_cast<ZEVComponentTraceEntryArgument*>(item);
                now.arguments.push_back({std::string(argument->getTitle()->data(), argument->getTitle()->length()),
                                         std::string(argument->getValue()->data(), argument->getValue()->length())});
            }
            if (agent->saveComponentTraceEntry(entry) == 0) delete entry;
        }
        // seen is replaced whole at the end, so lastSeen never returns a half-built record.
        std::lock_guard<std::mutex> hold(seenMutex);
        seen = now;
    }

    void pass(ZEVAgent& agent, const char* subnode, const ZEVResourceAnchor& query,
              ZEVAgent::ExtendedFilter* extended, RoadTestTable::Seen& now) {
        RWBinaryTree tree;
        // Sorting needs an extended filter with a nonzero sort key; only then does the callback
        // get the tree to collect into.
        bool sorting = extended && extended->getSortKey() != 0;
        ZEVSampleCallbackParms parms;
        parms.tableAgent = this;
        parms.extendedFilter = extended;
        parms.sortedSamples = sorting ? &tree : nullptr;
        unsigned rc = agent.getSamples(&sampleCallback, &parms, subnode, &query,
                                       IsHistoryRequest() ? ZEVAgent::HistoricalSamples : ZEVAgent::CurrentSamples,
                                       extended ? extended->getNewSample() : ZEVAgent::GetNewSampleAllowed);
        // Every pass is recorded with its subnode and return code, failed passes included.
        now.passes.push_back({subnode, rc});
        if (rc != 0)
            ZEVAgent::errorGettingSamples(*this, rc, subnode, query.getSampleType());
        else if (sorting)
            ZEVAgent::SortedSample::replay(tree, *extended, &sampleCallback, parms);
        // The tree is cleared and its contents destroyed on every path, whether the pass failed or
        // was replayed.
        tree.clearAndDestroy();
    }
};

class RoadManager : public TableManager {
public:
    RoadManager() : TableManager("ZVT", "ROADTEST") {}
    vuaxo* CreateVuaxo(RequestDetail* request, ContextInfo* context) override {
        return new RoadAgent(request, context, this);
    }
};

}  // namespace

RowSample::RowSample(int sampleType, const char* resource, long long value, long long count, long long percentTotal,
                     long long base)
    : ZEVSample(4, RowSampleKeys), type(sampleType), name(resource) {
    // The interval is fixed at 10; the other four values go under the four row keys.
    saveNumericData(IntervalKey, 10);
    saveNumericData(ValueKey, value);
    saveNumericData(RateKey, count);
    saveNumericData(PercentKey, percentTotal);
    saveNumericData(BaseKey, base);
}

const int* RowSample::getKeyPlacementArray() const { return rowSamplePlacement.get(); }

RWCollectable* RowSample::getResourceAnchor() const {
    return new ZEVResourceAnchor(static_cast<_SampleType>(type), name.c_str());
}

unsigned RoadServer::takeSampleFromEPM(const ZEVResourceAnchor* query) {
    ++freshSamples;
    // With askPMICollector set, the base class takes the sample; otherwise the scripted freshRc is
    // the answer. Either way the call is counted and the scripted state changes follow.
    const unsigned rc = askPMICollector ? ZEVApplicationServerBase::takeSampleFromEPM(query) : freshRc;
    afterFreshSample();
    return rc;
}

unsigned RoadServer::getOnDemandProfilerSamples(const ZEVResourceAnchor*) {
    ++freshSamples;
    afterFreshSample();
    return freshRc;
}

// Each After value below 0 leaves its field alone. For connectedAfter, 0 disconnects and 1
// connects, while 2 connects and also counts a new connection.
void RoadServer::afterFreshSample() {
    if (connectedAfter >= 0) connected = connectedAfter != 0;
    if (connectedAfter == 2) ++connection;
    if (statusAfter >= 0) status = static_cast<_AppServerStatus>(statusAfter);
    if (pmiEnabledAfter >= 0) pmiEnabled = pmiEnabledAfter;
}

void RoadTestTable::registerTable() {
    // A Reset forgets the manager without deleting it: one manager serves every test.
    static RoadManager* manager = new RoadManager();
    TableManager::RegisterWithManager(manager);
}

void RoadTestTable::setSampleType(int type) { sampleType = type; }
void RoadTestTable::setTraceSwitch(int value) { traceSwitch = value; }

RoadTestTable::Seen RoadTestTable::lastSeen() {
    std::lock_guard<std::mutex> hold(seenMutex);
    return seen;
}

// Each string must hold at least one whole row; its first sizeof(roadtest_data_t) bytes are copied
// into the row.
std::vector<roadtest_data_t> RoadTestTable::rowsOf(const std::vector<std::string>& rows) {
    std::vector<roadtest_data_t> result;
    for (const std::string& bytes : rows) {
        roadtest_data_t row;
        std::memcpy(&row, bytes.data(), sizeof row);
        result.push_back(row);
    }
    return result;
}

// Strips the trailing blanks that fill adds: abc followed by 29 blanks gives "abc".
std::string RoadTestTable::text(const char* field, std::size_t width) {
    std::string value(field, width);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}
