#include "agent/tables/ZEVTablePass.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableFilterValues.h"
#include "agent/tables/ZEVTableSampling.h"
#include "agent/tables/ZEVTableSortedRows.h"
#include "platform/framework/IntfOper.h"
#include "platform/framework/vuaxo.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const ServerNameColumn = "SERVER_NAM";
// Where the request's SERVER_NAM value stands among its filter values.
const int ServerNameValue = 1;

// The column whose value is the server's name, when the table's rows take it from the server:
// null for a table whose row builder writes its own rows, and for one that numbers its rows
// across the request (leaving a server out would number the others' rows otherwise).
const ZEVTableColumn* serverNameColumn(const ZEVTableDescription& table) {
    if (table.rowSource && table.rowSource->build) return nullptr;
    if (table.rowNumbering == ZEVColumnSource::PerRequest) return nullptr;
    for (int c = 0; c < table.numColumns; ++c) {
        const ZEVTableColumn& column = table.columns[c];
        if (column.hasUpperName(ServerNameColumn) && column.source.kind == ZEVColumnSource::ServerName)
            return &column;
    }
    return nullptr;
}

// Whether the request's filter keeps rows of the server: its SERVER_NAM equality tried on the
// server's name as a row would show it, by the table's own predicate check, so a server is
// left out exactly when the framework would drop every row of it.
bool keepsRowsOf(vuaxo& request, const ZEVTableDescription& table, const ZEVTableColumn& column,
                 const char* serverName, const ZEVApplicationServerBase& server) {
    std::vector<char> row(table.rowSize, '\0');
    column.putText(row.data(), server.getResourceName());
    std::string name(ServerNameColumn);
    std::string value(serverName);
    return request.ColumnIsException(row.data(), &name[0], INTF_EQ, &value[0]) != 0;
}

}  // namespace

ZEVTablePass::ZEVTablePass(const Frame& frame, const char* subnode, RWBinaryTree* sorted,
                           ZEVTableSortedRows* spooled)
    : frame_(frame), subnode_(subnode), spooled_(spooled) {
    tableAgent = frame.request;
    extendedFilter = frame.extended;
    sortedSamples = sorted;
}

unsigned ZEVTablePass::rowLimit() const {
    return frame_.extended ? frame_.extended->getNumberToReturn() : 0;
}

bool ZEVTablePass::ascending() const {
    return frame_.extended && frame_.extended->getOrder() == ZEVAgent::ExtendedFilter::Ascending;
}

unsigned ZEVTablePass::getSamples(ZEVSampleCallback callback, const ZEVResourceAnchor& query,
                                  ZEVAgent::_SampleType kind, ZEVAgent::_GetNewSample wish) {
    return getSamples(subnode_, callback, query, kind, wish);
}

unsigned ZEVTablePass::getSamples(const char* subnode, ZEVSampleCallback callback,
                                  const ZEVResourceAnchor& query, ZEVAgent::_SampleType kind,
                                  ZEVAgent::_GetNewSample wish) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    if (!agent) return ZEVReturnCode::UnableLocateApplicationServer;
    // A request that names one server (SERVER_NAM as its sole equality) asks no other: a fresh
    // sample of another server would wait on that server's collector for rows the filter drops.
    ZEVAgent::ServerTest keeps;
    const ZEVTableColumn* column = serverNameColumn(*frame_.table);
    if (column && frame_.filters->given(ServerNameValue)) {
        const std::string serverName(frame_.filters->text(ServerNameValue));
        keeps = [this, column, serverName](const ZEVApplicationServerBase& server) {
            return keepsRowsOf(request(), *frame_.table, *column, serverName.c_str(), server);
        };
    }
    return agent->getSamples(callback, this, subnode, &query, kind, wish, &keeps);
}

void ZEVTablePass::errorGettingSamples(unsigned rc) {
    errorGettingSamples(rc, frame_.table->identity.sampleType);
}

void ZEVTablePass::errorGettingSamples(unsigned rc, int sampleType) {
    failed_ = true;
    ZEVAgent::errorGettingSamples(request(), ZEVReturnCode(rc), subnode_,
                                  static_cast<ZEVSample::_SampleType>(sampleType));
}

bool ZEVTablePass::replaying() const { return frame_.state->replaying; }

bool ZEVTablePass::wantsMore() const {
    const ZEVTableRowSource* own = frame_.table->rowSource;
    if (!own || own->parma != ZEVTableRowSource::ParmaRowLimit) return true;
    const unsigned limit = rowLimit();
    return limit == 0 || handed_ < limit;
}

bool ZEVTablePass::add(const void* item, const ZEVSample* sample,
                       const ZEVApplicationServerBase* server) {
    if (!item || !frame_.workRow) return false;
    // A table without a row builder fills its rows from samples only.
    if (frame_.table->rowSource && !frame_.table->rowSource->build && !sample) return false;
    // Without a row limit (or with one too large to keep its clones) the pass's rows are built
    // now, as a direct pass builds them, and kept with their sort values, so the pass holds no
    // clone of any sample. A row's number is given when it is handed on, in the answer's order.
    if (sample && spooled_ && frame_.extended) {
        build(item, sample, server, 0);
        spooled_->add(ZEVAgent::SortedSample::sortValueOf(*sample, *frame_.extended), frame_.workRow);
        return true;
    }
    // Under a row limit the pass keeps clones of the samples that may still become rows, so
    // those rows are built after the source's lock is released.
    if (sample && ZEVAgent::SortedSample::collect(this, sample, server)) return true;
    if (!wantsMore()) return false;
    // Rows are numbered as they are built, before the framework's filter.
    const int rowNumber = frame_.table->rowNumbering >= 0 ? ++frame_.state->rowNumber : 0;
    build(item, sample, server, rowNumber);
    ++handed_;
    handOn();
    return wantsMore();
}

void ZEVTablePass::build(const void* item, const ZEVSample* sample, const ZEVApplicationServerBase* server,
                         int rowNumber) {
    const ZEVTableDescription& table = *frame_.table;
    if (table.rowSource && table.rowSource->build) {
        table.rowSource->build(frame_.workRow, item, server);
        for (int c = 0; c < table.numColumns && rowNumber; ++c)
            if (table.columns[c].source.kind == ZEVColumnSource::RowNumber)
                table.columns[c].putInteger(frame_.workRow, rowNumber);
    } else {
        ZEVTableSampling::fillRow(table, request(), frame_.workRow, sample, server, this, rowNumber);
    }
}

void ZEVTablePass::handOn() {
    const ZEVTableDescription& table = *frame_.table;
    char* row = frame_.workRow;
    // A push of this TakeSample delivered the same row: the request has the event already.
    if (frame_.pushRecord && frame_.pushRecord->takeIfPushed(row, table.rowSize)) return;
    table.addData(request(), row, 1);
    ZEVTableSampling::traceRow(table, row, frame_.traceEntry, frame_.dumpRow);
}

void ZEVTablePass::replay(ZEVSampleCallback each) {
    if (spooled_) {
        const ZEVTableDescription& table = *frame_.table;
        const bool numbered = table.rowNumbering >= 0;
        // A row that cannot be read back ends the pass's rows there, and the request is told
        // its answer lost rows: the requester gets an error, not a short answer that looks whole.
        const bool whole = spooled_->forEach([&](const char* row) {
            std::memcpy(frame_.workRow, row, table.rowSize);
            if (numbered) {
                const int rowNumber = ++frame_.state->rowNumber;
                for (int c = 0; c < table.numColumns; ++c)
                    if (table.columns[c].source.kind == ZEVColumnSource::RowNumber)
                        table.columns[c].putInteger(frame_.workRow, rowNumber);
            }
            ++handed_;
            handOn();
        }, rowLimit());
        if (!whole) request().RowsLost(vuaxo::RowsUnreadable);
        return;
    }
    RWBinaryTree* tree = sortedSamples;
    if (!tree || !frame_.extended) return;
    // The replay builds rows: the record no longer sorts.
    sortedSamples = nullptr;
    extendedFilter = nullptr;
    ZEVAgent::SortedSample::replayWith(*tree, *frame_.extended, each, *this);
    sortedSamples = tree;
}
