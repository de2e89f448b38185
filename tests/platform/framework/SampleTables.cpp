/*
 * Implements two test tables on the framework. SampleManagerImpl creates SampleAgent requests for
 * the pulled table ZVS.SAMPLE, and EventManagerImpl creates EventAgent requests for the pushed
 * table ZVS.SAMPEVT. Both share SampleBase, which describes its columns from a static ColumnInfo
 * array and filters rows through the framework's CheckForException before inserting them. Push and
 * PushSample feed rows to every open request through addDataToEvent under the manager's lock.
 * Calls record what they saw into one SampleObservations guarded by observedMutex, which also
 * guards the offered rows and the hooks that tests install.
 */
#include "tests/platform/framework/SampleTables.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/framework/ColumnInfo.h"
#include "platform/framework/VuaxoAutomationCapsule.h"
#include "platform/services/TAV6.h"

TAV6_UNIT("ZVSAMPLE");

namespace {

// Guards observed, sampleRows and both hooks. It is never held while a hook or AddData runs:
// ColumnIsException takes it again, and std::mutex is not recursive.
std::mutex observedMutex;
SampleObservations observed;
std::vector<SampleTables::Row> sampleRows;
std::function<void(vuaxo&)> takeSampleHook;
std::function<void()> printSelfHook;

// The columns of both tables, described once; the row classes and the filter walk them.
ColumnInfo sampleColumns[] = {
    {const_cast<char*>("originnode"), 0, 32, COLUMNINFO_TYPE_CHAR},
    {const_cast<char*>("name"), 32, 16, COLUMNINFO_TYPE_CHAR},
    {const_cast<char*>("value"), 48, 4, COLUMNINFO_TYPE_INTEGER},
};
// Offsets and sizes follow sampevt_data_t: originnode at bytes 0 to 31, text at 32 to 55, severity
// at 56.
ColumnInfo eventColumns[] = {
    {const_cast<char*>("originnode"), 0, 32, COLUMNINFO_TYPE_CHAR},
    {const_cast<char*>("text"), 32, 24, COLUMNINFO_TYPE_CHAR},
    {const_cast<char*>("severity"), 56, 4, COLUMNINFO_TYPE_INTEGER},
};

template <typename Row, std::size_t N>
class SampleBase : public vuaxo {
public:
    SampleBase(RequestDetail* request, ContextInfo* context, TableManager* manager,
               ColumnInfo (&columns)[N])
        : vuaxo(request, context, manager), columns_(columns) {
        // Every request of both tables copies whole Row structs and starts its buffer allocation
        // at 2 rows.
        SetRowSize(sizeof(Row));
        SetAllocationDefault(2);
    }
    unsigned long NumColumns() override { return N; }
    // An out-of-range index answers a nonzero status instead of reading past the array.
    unsigned long GetColumnInfo(ColumnInfo* info, int index) override {
        if (index < 0 || static_cast<std::size_t>(index) >= N)
            return 0x21060007;
        *info = columns_[index];
        return 0;
    }
    // The framework passes an upper-case column name, so each column's own name is upper-cased
    // here before comparing. A character column is compared over its width. An integer column is
    // copied out with memcpy and compared numerically. An unknown column answers 0, as a
    // comparison that does not hold does.
    unsigned long ColumnIsException(char* row, char* column, _IntfOper oper,
                                    char* value) override {
        {
            std::lock_guard<std::mutex> hold(observedMutex);
            observed.columnChecks.push_back({column, oper, value});
        }
        for (const ColumnInfo& c : columns_) {
            std::string upper = c.name;
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (upper != column)
                continue;
            if (c.type == COLUMNINFO_TYPE_CHAR)
                return IsException(oper, row + c.offset, value, c.size);
            int number;
            std::memcpy(&number, row + c.offset, sizeof number);
            return IsException(oper, number, value);
        }
        return 0;
    }
    // Inserts only the rows CheckForException accepts. It stops at the first failing InsertRow and
    // returns that status, so later rows are skipped.
    unsigned long AddData(Row* rows, int count) {
        unsigned long result = 0;
        for (int i = 0; i < count && result == 0; ++i)
            if (CheckForException(&rows[i]))
                result = InsertRow(&rows[i]);
        return result;
    }

private:
    ColumnInfo (&columns_)[N];
};

class SampleAgent : public SampleBase<sample_data_t, 3> {
public:
    SampleAgent(RequestDetail* r, ContextInfo* c, TableManager* m)
        : SampleBase(r, c, m, sampleColumns) {}
    // Walks the filters and subnodes first and records them. It then copies the hook and rows
    // under the mutex and runs the hook without it, so the hook may call SetRows or push rows,
    // whose filter checks lock the mutex again.
    void TakeSample() override {
        std::vector<SampleObservations::Filter> filters;
        GIR6_FILTERINFO* info = nullptr;
        while (GetFilterInfo(&info) == 0)
            filters.push_back({info->column, info->oper, info->valueType,
                               std::string(info->value, info->valueLength)});
        std::vector<std::string> subnodes;
        ResetGetSubnode();
        for (const char* s = GetSubnode(); s; s = GetSubnode())
            subnodes.push_back(s);
        {
            std::lock_guard<std::mutex> hold(observedMutex);
            observed.filters = filters;
            observed.subnodes = subnodes;
            observed.history = IsHistoryRequest();
            observed.interval = Interval();
            observed.intervalMs = _get_interval();
            observed.sampleType = _get_sampletype();
            observed.situation = SituationName();
            ++observed.takeSamples;
        }
        std::function<void(vuaxo&)> hook;
        std::vector<SampleTables::Row> rows;
        {
            std::lock_guard<std::mutex> hold(observedMutex);
            hook = takeSampleHook;
            rows = sampleRows;
        }
        if (hook)
            hook(*this);
        for (const SampleTables::Row& r : rows) {
            // A history request takes every offered row; otherwise a row must belong to one of the
            // request's subnodes.
            bool wanted = IsHistoryRequest() != 0;
            for (const std::string& s : subnodes)
                wanted = wanted || s == r.subnode;
            if (!wanted)
                continue;
            sample_data_t row = SampleTables::SampleRow(r.subnode, r.name, r.value);
            AddData(&row, 1);
        }
        std::lock_guard<std::mutex> hold(observedMutex);
        // Recorded after the rows are in, so tests can see how far the buffer grew.
        observed.rowsAllocated = NumRowsAllocated();
    }
    // The framework's print, then every row of the result buffer, as a product's table prints
    // its rows.
    void PrintSelf() override {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> hold(observedMutex);
            hook = printSelfHook;
        }
        if (hook)
            hook();
        vuaxo::PrintSelf();
        TAV6_FUNCTION(tb, "SampleAgent::PrintSelf", 0x200);
        // The row lines appear only when the trace carries TAV6_DETAIL.
        if (!(TAV6_Flags(&tb) & TAV6_DETAIL))
            return;
        for (int i = 0, count = NumDataItems(); i < count; ++i) {
            sample_data_t row;
            std::memcpy(&row, Data(i), sizeof row);
            TAV6_Printf(&tb, __LINE__, "\t\trow %d name=\"%.*s\" value=%d", i, static_cast<int>(sizeof row.name),
                        row.name, row.value);
        }
    }
};

class EventAgent : public SampleBase<sampevt_data_t, 3> {
public:
    EventAgent(RequestDetail* r, ContextInfo* c, TableManager* m)
        : SampleBase(r, c, m, eventColumns) {}
    void TakeSample() override {}
};

// The push path as the agent's event tables run it: under the manager's lock, every open
// request gets the rows, a dispatch, its count cleared and its handle dropped.
template <typename Agent, typename Row>
unsigned long addDataToEvent(TableManager* manager, Row* rows, int count) {
    // Returns the last nonzero Dispatch status; AddData's own status is ignored. ClearCount runs
    // even after a failed dispatch, so the next push starts from an empty count.
    unsigned long result = 0;
    manager->lock();
    VuaxoListIter iter(manager);
    while (vuaxo* request = iter.Next()) {
        vuaxo::UseHandle(request->Handle());
        static_cast<Agent*>(request)->AddData(rows, count);
        unsigned long status = request->Dispatch();
        if (status != 0)
            result = status;
        request->ClearCount();
        request->Drop();
    }
    manager->unlock();
    return result;
}

class SampleManagerImpl : public TableManager {
public:
    SampleManagerImpl() : TableManager("ZVS", "SAMPLE") {}
    vuaxo* CreateVuaxo(RequestDetail* r, ContextInfo* c) override {
        return new SampleAgent(r, c, this);
    }
};

class EventManagerImpl : public TableManager {
public:
    EventManagerImpl() : TableManager("ZVS", "SAMPEVT", Rows::Pushed) {}
    vuaxo* CreateVuaxo(RequestDetail* r, ContextInfo* c) override {
        return new EventAgent(r, c, this);
    }
};

SampleManagerImpl* sampleManager = nullptr;
EventManagerImpl* eventManager = nullptr;

}  // namespace

// Unregister comes first, so a repeated Register deletes the previous managers before new ones
// claim the same names.
std::pair<unsigned long, unsigned long> SampleTables::Register() {
    Unregister();
    sampleManager = new SampleManagerImpl();
    eventManager = new EventManagerImpl();
    return {TableManager::RegisterWithManager(sampleManager),
            TableManager::RegisterWithManager(eventManager)};
}

// Deleting a manager removes it from the registry and closes its open requests, as
// RegistrationTest shows. Deleting nullptr does nothing, so a second call is harmless.
void SampleTables::Unregister() {
    delete sampleManager;
    delete eventManager;
    sampleManager = nullptr;
    eventManager = nullptr;
}

TableManager* SampleTables::SampleManager() { return sampleManager; }
TableManager* SampleTables::EventManager() { return eventManager; }

void SampleTables::SetRows(std::vector<Row> rows) {
    std::lock_guard<std::mutex> hold(observedMutex);
    sampleRows = std::move(rows);
}

void SampleTables::SetPrintSelfHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(observedMutex);
    printSelfHook = std::move(hook);
}

void SampleTables::SetTakeSampleHook(std::function<void()> hook) {
    // Wraps a parameterless hook into the request form; an empty hook clears the stored one.
    SetTakeSampleRequestHook(hook ? std::function<void(vuaxo&)>([hook](vuaxo&) { hook(); }) : nullptr);
}

void SampleTables::SetTakeSampleRequestHook(std::function<void(vuaxo& request)> hook) {
    std::lock_guard<std::mutex> hold(observedMutex);
    takeSampleHook = std::move(hook);
}

// Answers 0 when no manager is registered. The copy gives AddData the non-const rows it takes.
unsigned long SampleTables::Push(const std::vector<sampevt_data_t>& rows) {
    if (!eventManager)
        return 0;
    std::vector<sampevt_data_t> copy = rows;
    return addDataToEvent<EventAgent>(eventManager, copy.data(), static_cast<int>(copy.size()));
}

unsigned long SampleTables::PushSample(const std::vector<sample_data_t>& rows) {
    if (!sampleManager)
        return 0;
    std::vector<sample_data_t> copy = rows;
    return addDataToEvent<SampleAgent>(sampleManager, copy.data(),
                                       static_cast<int>(copy.size()));
}

sample_data_t SampleTables::SampleRow(const std::string& subnode, const std::string& name,
                                      int value) {
    sample_data_t row;
    Fill(row.originnode, sizeof row.originnode, subnode);
    Fill(row.name, sizeof row.name, name);
    row.value = value;
    return row;
}

sampevt_data_t SampleTables::EventRow(const std::string& subnode, const std::string& text,
                                      int severity) {
    sampevt_data_t row;
    Fill(row.originnode, sizeof row.originnode, subnode);
    Fill(row.text, sizeof row.text, text);
    row.severity = severity;
    return row;
}

// Strips a leading "ZV" and the one character after it, so "ZV EMIT x" becomes "EMIT x"; the
// record keeps the raw command. RAISE throws only after the command is recorded. Any other text
// answers 52 unless it starts with "EMIT ".
long SampleTables::Command(VuaxoAutomationCapsule* capsule) {
    std::string text = capsule->Command();
    if (text.compare(0, 2, "ZV") == 0)
        text = text.size() > 3 ? text.substr(3) : std::string();
    vuaxo* request = capsule->Request();
    int row = capsule->DataRowNum();
    {
        std::lock_guard<std::mutex> hold(observedMutex);
        observed.commands.push_back({capsule->Command(), capsule->User(),
                                     request ? request->TableName() : "",
                                     request ? request->DestinationNode() : "", row});
    }
    if (text == "RAISE")
        throw std::runtime_error("command failed");
    long result = 52;
    if (text.compare(0, 5, "EMIT ") == 0) {
        Push({EventRow(request ? request->DestinationNode() : "", text.substr(5), 1)});
        result = 0;
    }
    char message[100];
    std::snprintf(message, sizeof message, "TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=%ld;~", result);
    capsule->SetResults(result);
    capsule->SetMessage(message);
    // Without a request there is nothing to finish, but the results and message still go into the
    // capsule.
    if (request)
        request->FinishedAutomationCommand(capsule);
    return result;
}

SampleObservations SampleTables::Observed() {
    std::lock_guard<std::mutex> hold(observedMutex);
    return observed;
}

void SampleTables::ClearObservations() {
    std::lock_guard<std::mutex> hold(observedMutex);
    observed = SampleObservations();
}

// Copies at most width bytes and writes no terminator, so a text longer than the field is cut.
void SampleTables::Fill(char* field, std::size_t width, const std::string& text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}
