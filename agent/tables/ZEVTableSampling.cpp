/*
 * Runs one table request from start to end and supplies the steps its rows share. takeSample
 * builds the filter column table, reads the filter values and the extended filter, and pre-fills
 * the work row. Then, per subnode or once, it makes a ZEVTablePass, which either asks the agent
 * for samples through the query anchor or runs the table's own pass, and afterwards it replays any
 * sorted tree or spooled rows. sampleCallback is the road's per-sample callback: it hooks and
 * tests a sample that is not being replayed and hands it to the pass. fillRow builds a row from
 * the column declarations, traceRow masks and traces it, and createWorkloadName joins two names
 * within a width.
 */
#include "agent/tables/ZEVTableSampling.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVUtilities.h"
#include "agent/tables/ZEVTableFilterValues.h"
#include "agent/tables/ZEVTablePass.h"
#include "agent/tables/ZEVTableSortedRows.h"
#include "platform/framework/vuaxo.h"
#include "platform/rw/RWBinaryTree.h"
#include "platform/services/TAV6.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const OriginNodeColumn = "ORIGINNODE";
const char* const ServerNameColumn = "SERVER_NAM";

// Each filter column that the table shows starts out as the request's value, so a row
// keeps it where the sample callback leaves the column alone.
void prefill(const ZEVTableDescription& table, char* row, const char* const* names,
             const ZEVTableFilterValues& values) {
    // Index f of the values matches names[f], so values arrive in the order of the filter column
    // table: ORIGINNODE, SERVER_NAM, then the table's own filter columns.
    for (int f = 0; f < values.count(); ++f) {
        for (int c = 0; c < table.numColumns; ++c) {
            const ZEVTableColumn& column = table.columns[c];
            if (!column.hasUpperName(names[f])) continue;
            if (column.isText())
                column.putText(row, values.text(f));
            else
                column.putInteger(row, values.integer(f));
            // Only the first column carrying the name takes the value.
            break;
        }
    }
}

// The new-sample flag of one pass under the table's policy.
ZEVAgent::_GetNewSample newSampleFlag(const ZEVTableDescription& table, vuaxo& request,
                                      const ZEVAgent::ExtendedFilter* extended) {
    // AlwaysZero and AlwaysOne ignore PARMA. OneUnlessSituation follows PARMA when there is one,
    // else allows a new sample only when the situation name is non-empty. NewSampleOfParma falls
    // through to the end, allowing a new sample when there is no PARMA.
    switch (table.identity.newSample) {
    case ZEVTableDescription::AlwaysZero:
        return ZEVAgent::GetNewSampleAllowed;
    case ZEVTableDescription::AlwaysOne:
        return ZEVAgent::StoredSamplesOnly;
    case ZEVTableDescription::OneUnlessSituation: {
        if (extended) return extended->getNewSample();
        const char* situation = request.SituationName();
        return situation && *situation ? ZEVAgent::GetNewSampleAllowed : ZEVAgent::StoredSamplesOnly;
    }
    case ZEVTableDescription::NewSampleOfParma:
        break;
    }
    return extended ? extended->getNewSample() : ZEVAgent::GetNewSampleAllowed;
}

// Leaves the replay flag as it was on every way out, also when a row raises.
class Replaying {
public:
    explicit Replaying(ZEVTableRequestState& state) : state_(state) { state_.replaying = true; }
    ~Replaying() { state_.replaying = false; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;

private:
    ZEVTableRequestState& state_;
};

// Under SortOnRowLimit a sorted collection needs a non-zero row limit; under any other sort test
// it needs a non-zero sort key.
bool makesSortedCollection(const ZEVTableDescription& table,
                           const ZEVAgent::ExtendedFilter& filter) {
    return table.identity.sortTest == ZEVTableDescription::SortOnRowLimit
               ? filter.getNumberToReturn() != 0
               : filter.getSortKey() != 0;
}

// Deletes the tree's elements and the tree, then nulls the pointer, so a second call, as in
// takeSample's cleanup, does nothing.
void destroy(RWBinaryTree*& sorted) {
    if (!sorted) return;
    sorted->clearAndDestroy();
    delete sorted;
    sorted = nullptr;
}

}  // namespace

void ZEVTableSampling::takeSample(const ZEVTableDescription& table, vuaxo& request,
                                  int historyFlag, char* workRow,
                                  ZEVAgentFrameworkComponentTraceEntry*& traceEntry,
                                  ZEVTableRequestState& state, TAV6_Block* traceBlock) {
    // agent may be null. The trace entry is then never made, and the road stops before asking for
    // samples, while an own pass still runs.
    ZEVAgent* agent = ZEVAgent::getAgent();
    traceEntry = nullptr;
    // Resets the per-request state, so row numbering and the replay flag start fresh for each
    // request.
    state = ZEVTableRequestState();
    if (agent && agent->isComponentTraceActive())
        traceEntry = new ZEVAgentFrameworkComponentTraceEntry(table.entryName());

    // The filter column table: ORIGINNODE, SERVER_NAM and the table's own, each pointing at
    // a string of this call.
    const std::size_t filterCount = 2 + static_cast<std::size_t>(table.numFilterColumns);
    std::vector<const char*> names(filterCount);
    names[0] = OriginNodeColumn;
    names[1] = ServerNameColumn;
    // Example: a table with three filter columns gives five entries, of which indexes 2 to 4 are
    // its own.
    for (int i = 0; i < table.numFilterColumns; ++i) names[2 + i] = table.filterColumns[i];
    // names and values outlive every pass, because filters, filterValues and the frame point into
    // them.
    std::vector<RWCString> values(filterCount);
    std::vector<ZEVAgent::_FilterTableDef> filters(filterCount);
    for (std::size_t i = 0; i < filterCount; ++i) {
        filters[i].target = &values[i];
        filters[i].column = names[i];
        // A filter on a sensitive column is traced masked, as the column's rows are.
        for (int c = 0; c < table.numColumns && !filters[i].sensitive; ++c)
            filters[i].sensitive = table.columns[c].isSensitive() && table.columns[c].hasUpperName(names[i]);
    }
    const ZEVTableFilterValues filterValues(values.data(), static_cast<int>(filterCount),
                                            table.identity.absentInteger);

    // Bit 0x08 drives the entered message and the trace argument of extractFilterInfo; bit 0x04
    // sets the frame's dumpRow.
    const unsigned flags = TAV6_Flags(traceBlock);
    const bool entered = (flags & 0x08) != 0;
    if (entered) TAV6_Printf(traceBlock, __LINE__, "%s Table entered", table.enteredName());

    // The anchor road, or the table's own pass.
    const ZEVTableRowSource* own = table.rowSource;
    // The road always takes PARMA whole and sorts. An own pass follows its declaration:
    // ParmaRowLimit reads PARMA without sorting, and ParmaNotTaken hands extractFilterInfo no
    // pointer, so no extended filter is read.
    const bool takesParma = !own || own->parma != ZEVTableRowSource::ParmaNotTaken;
    const bool sorts = !own || own->parma == ZEVTableRowSource::ParmaWhole;
    const ZEVTableRowSource::Walk walk = own ? own->walk : ZEVTableRowSource::SubnodesOrHistory;
    // The record opens before any pass runs and closes after the protected block on every way out,
    // so it keeps pushed rows only while this TakeSample runs.
    ZEVTablePushRecord* pushRecord = own && own->pushRecord ? own->pushRecord(request) : nullptr;
    if (pushRecord) pushRecord->open();

    ZEVAgent::ExtendedFilter* extended = nullptr;
    ZEVResourceAnchor* query = nullptr;
    RWBinaryTree* sorted = nullptr;
    std::unique_ptr<ZEVTableSortedRows> spooled;
    // ZEVProtect answers false when the block ended by a raise. Everything the block allocates is
    // declared outside it and freed after it on either outcome.
    const bool whole = ZEVProtect(traceBlock->unit->component, traceBlock->traceName, [&] {
        // Zeroed before the pre-fill, so a column no row writes holds zero or the request's filter
        // value.
        std::memset(workRow, 0, table.rowSize);
        ZEVAgent::extractFilterInfo(request, filters.data(), static_cast<int>(filterCount),
                                    entered ? 1 : 0, traceEntry, table.keywordTable,
                                    takesParma ? &extended : nullptr);
        // A history request without PARMA may take the table's history filter instead, which then
        // drives sorting and limits as PARMA would; it is deleted with extended at the end.
        if (takesParma && !extended && historyFlag && table.identity.historyFilter)
            extended = table.identity.historyFilter();
        prefill(table, workRow, names.data(), filterValues);
        if (!own) {
            // The anchor is built once from the filter values and used for every subnode pass.
            query = table.queryAnchor(filterValues);
            if (!agent) return;
            // No room for the query anchor (its allocation answered null): no server can be
            // asked, and the request's rows are lost, not absent.
            if (!query) {
                request.RowsLost(vuaxo::RowsNotTaken);
                return;
            }
        }
        // Historical samples are read only for a history request of a table that chooses by the
        // history flag; every other case reads current samples.
        const ZEVAgent::_SampleType kind =
            historyFlag && table.identity.samples == ZEVTableDescription::ByHistoryFlag
                ? ZEVAgent::HistoricalSamples
                : ZEVAgent::CurrentSamples;
        // One frame serves every pass of the request; only the subnode and the collection differ
        // per pass.
        const ZEVTablePass::Frame frame{&table,
                                        &request,
                                        &filterValues,
                                        historyFlag,
                                        extended,
                                        kind,
                                        newSampleFlag(table, request, extended),
                                        workRow,
                                        traceEntry,
                                        (flags & 0x04) != 0,
                                        &state,
                                        pushRecord};

        // One pass per subnode; a history request on the road's walk makes one pass for its
        // ORIGINNODE value, and a table may pass once per request without a subnode.
        const bool historyPass = historyFlag && walk == ZEVTableRowSource::SubnodesOrHistory;
        const bool single = historyPass || walk == ZEVTableRowSource::OncePerRequest;
        const char* subnode = nullptr;
        if (historyPass) {
            // values[0] is the ORIGINNODE value read by extractFilterInfo. Because single skips
            // the subnode test, even an empty value makes one pass.
            subnode = values[0].data();
        } else if (walk != ZEVTableRowSource::OncePerRequest) {
            // The list is rewound first. The loop ends at a null or empty name, so a request
            // without subnodes makes no pass.
            request.ResetGetSubnode();
            subnode = request.GetSubnode();
        }
        while (single || (subnode && *subnode)) {
            // The choice of collection is made anew per pass. ZEVTableSortedRows::spools picks
            // between spooled built rows and a tree of samples by the row limit and the row size.
            if (extended && sorts && makesSortedCollection(table, *extended)) {
                if (ZEVTableSortedRows::spools(extended->getNumberToReturn(), table.rowSize))
                    spooled.reset(new ZEVTableSortedRows(table.rowSize, *extended));
                else
                    sorted = new RWBinaryTree;
            }
            // Per-pass numbering restarts at zero for each subnode; otherwise the count runs on
            // across the request's passes, since state was reset once at entry.
            if (table.rowNumbering == ZEVColumnSource::PerPass) state.rowNumber = 0;
            // The pass lives for this iteration only and borrows sorted and spooled, which are
            // freed below after the replay.
            ZEVTablePass pass(frame, subnode, sorted, spooled.get());
            if (own) {
                own->pass(pass);
            } else {
                unsigned rc = pass.getSamples(table.sampleCallback, *query, kind, frame.newSample);
                if (rc != 0) pass.errorGettingSamples(rc);
            }
            // After a failed retrieval the collection is not replayed, so that pass's collected
            // rows reach no one, though they are still freed.
            if ((sorted || spooled) && !pass.failed()) {
                Replaying replay(state);
                // The road replays into the same sampleCallback, which then sees pass.replaying()
                // and skips the hook and test it applied when collecting. An own pass replays
                // through replayEach.
                pass.replay(own ? own->replayEach : table.sampleCallback);
            }
            // The tree is freed and nulled per pass, so the next subnode starts without one.
            destroy(sorted);
            // No source's lock is held here: a folder that failed the pass's file is told now.
            if (spooled) spooled->reportTroubles();
            spooled.reset();
            // A single pass never reads the subnode list further.
            if (single) break;
            subnode = request.GetSubnode();
        }
    });
    if (pushRecord) pushRecord->close();
    // A raise ended the request with the rows made so far: the requester is told it lost rows.
    if (!whole) request.RowsLost(vuaxo::RowsEndedEarly);
    // After a raise, the spool or tree of the interrupted pass is released here; after a normal
    // end both are already null.
    if (spooled) spooled->reportTroubles();
    destroy(sorted);
    delete extended;
    delete query;
    // A true answer leaves the entry with the agent, otherwise it is deleted. traceEntry is only
    // non-null when an agent existed, so agent is not null here.
    if (traceEntry && !agent->saveComponentTraceEntry(traceEntry)) delete traceEntry;
    traceEntry = nullptr;
}

unsigned ZEVTableSampling::sampleCallback(const ZEVTableDescription& table,
                                          ZEVSampleCallbackParms* parms, const void* item,
                                          const ZEVApplicationServerBase* server) {
    const ZEVSample* sample = static_cast<const ZEVSample*>(item);
    // A null sample, record or request makes no row.
    if (!sample || !parms || !parms->tableAgent) return 0;
    // Samples of another type than the table's are skipped.
    if (static_cast<int>(sample->getSampleType()) != table.identity.sampleType) return 0;
    ZEVTablePass& pass = ZEVTablePass::of(parms);
    vuaxo& request = *parms->tableAgent;
    // A replayed sample was hooked and tested when it was collected.
    if (!pass.replaying()) {
        if (table.identity.sampleHook) table.identity.sampleHook(request, *sample, server);
        if (table.identity.sampleTest && !table.identity.sampleTest(request, *sample, server))
            return 0;
    }
    // The sample goes in both as the item and as its sample form, so a sorting pass can file it in
    // its tree.
    pass.add(sample, sample, server);
    return 0;
}

const char* ZEVTableSampling::maskedRow(const ZEVTableDescription& table, const char* row,
                                        char* copy) {
    // Without sensitive columns the row itself is returned and copy is untouched; otherwise copy
    // must hold rowSize bytes and receives the masked row.
    if (!table.hasSensitive) return row;
    std::memcpy(copy, row, table.rowSize);
    for (int c = 0; c < table.numColumns; ++c)
        if (table.columns[c].isSensitive()) table.columns[c].mask(copy);
    return copy;
}

void ZEVTableSampling::traceRow(const ZEVTableDescription& table, const char* row,
                                ZEVAgentFrameworkComponentTraceEntry* traceEntry, bool dumpRow) {
    if (!traceEntry && !dumpRow) return;
    // The buffer stays empty when no column is sensitive, because maskedRow then returns the row
    // itself.
    std::vector<char> copy(table.hasSensitive ? table.rowSize : 0);
    const char* shown = maskedRow(table, row, copy.data());
    if (traceEntry) traceEntry->newArgument("Add data value", shown, static_cast<int>(table.rowSize));
    if (dumpRow) {
        const std::string title = std::string("Next ") + table.dumpName() + " record emitted follows: ";
        SnapHex(reinterpret_cast<const unsigned char*>(shown), static_cast<int>(table.rowSize),
                title.c_str(), nullptr);
    }
}

void ZEVTableSampling::fillRow(const ZEVTableDescription& table, vuaxo& request, char* row,
                               const ZEVSample* sample, const ZEVApplicationServerBase* server,
                               ZEVSampleCallbackParms* parms, int rowNumber) {
    // Columns are written in declaration order, so a Computed column's context sees the columns
    // before it already filled. Sample-reading sources need a non-null sample.
    for (int c = 0; c < table.numColumns; ++c) {
        const ZEVTableColumn& column = table.columns[c];
        const ZEVColumnSource& source = column.source;
        const int key = static_cast<int>(source.number);
        switch (source.kind) {
        case ZEVColumnSource::Value:
            column.putInteger(row, sample->getNumericData(key));
            break;
        case ZEVColumnSource::Rate:
            column.putInteger(row, sample->getRate(key));
            break;
        case ZEVColumnSource::Percent:
            column.putInteger(row, sample->getPercent(key));
            break;
        case ZEVColumnSource::StringKey: {
            RWCString text = sample->getStringData(key);
            column.putText(row, text.data(), text.length());
            break;
        }
        case ZEVColumnSource::SubnodeName:
            // Without a server, the subnode and server name columns get empty text.
            column.putText(row, server ? server->getSubnodeName() : "");
            break;
        case ZEVColumnSource::ServerName:
            column.putText(row, server ? server->getResourceName() : "");
            break;
        case ZEVColumnSource::SystemName: {
            ZEVAgent* agent = ZEVAgent::getAgent();
            RWCString name = agent ? agent->getCurrentSystemName() : RWCString("");
            column.putText(row, name.data(), name.length());
            break;
        }
        case ZEVColumnSource::SampleTime: {
            long interval = 0;
            // The sample time is copied straight into the row at the column's offset; the interval
            // is discarded.
            sample->copySampleTimeAndDuration(row + column.offset, interval);
            break;
        }
        case ZEVColumnSource::SampleInterval: {
            // Only the interval is kept; the time goes into a local buffer.
            char stamp[16];
            long interval = 0;
            sample->copySampleTimeAndDuration(stamp, interval);
            column.putInteger(row, interval);
            break;
        }
        // Constant and Reserved columns store the source number itself.
        case ZEVColumnSource::Constant:
        case ZEVColumnSource::Reserved:
            column.putInteger(row, source.number);
            break;
        case ZEVColumnSource::Computed: {
            ZEVTableRowContext context{&request, row, &column, sample, server, parms};
            source.compute(context);
            break;
        }
        case ZEVColumnSource::JavaTimeStamp:
            column.putJavaTimeStamp(row, sample->getNumericData(key));
            break;
        case ZEVColumnSource::RowNumber:
            column.putInteger(row, rowNumber);
            break;
        // These leave the work row as it stands, such as the pre-fill or zero.
        case ZEVColumnSource::NotWritten:
        case ZEVColumnSource::Padding:
            break;
        }
    }
}

// Joins first and second with a comma in at most width characters; a null name counts as empty.
RWCString ZEVTableSampling::createWorkloadName(const char* first, const char* second, int width) {
    RWCString a(first ? first : "");
    RWCString b(second ? second : "");
    // A width below one gives empty text, whatever the names.
    if (width < 1) return RWCString("");
    const long long la = static_cast<long long>(a.length());
    const long long lb = static_cast<long long>(b.length());
    // Example: "AB" and "CD" with width 5 fit exactly and give "AB,CD".
    if (la + lb + 1 <= width) {
        a.append(",");
        a.append(b);
        return a;
    }
    // Example: an 8-character first, a 3-character second and width 10 exceed the width (12).
    // available is 9, split into 5 for first and 4 for second. second needs only 3, so first gets
    // 6, for a result of 6+1+3=10.
    const long long available = width - 1;
    long long shareB = available / 2;
    long long shareA = available - shareB;
    if (la < shareA) {
        shareA = la;
        shareB = available - la;
    }
    if (lb < shareB) {
        shareB = lb;
        shareA = available - lb;
    }
    RWCString result = ZEVAgent::getTruncatedString(a.data(), static_cast<int>(shareA),
                                                    ZEVAgent::TruncateFront);
    result.append(",");
    result.append(ZEVAgent::getTruncatedString(b.data(), static_cast<int>(shareB),
                                               ZEVAgent::TruncateEnd));
    return result;
}
