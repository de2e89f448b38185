/*
 * Rows reach the framework by two routes. A request's own sampling uses addData, which filters
 * rows first and then inserts them. Events use addDataToEvent, which walks every open request of a
 * table under the table manager's lock and feeds each the rows through the table's addData before
 * dispatching it. Lookups by column index or by upper-case name walk the description's column
 * array, and the trace dump masks sensitive columns.
 */
#include "agent/tables/ZEVTableBinding.h"

#include "agent/runtime/ZEVTrace.h"
#include "agent/tables/ZEVTablePass.h"
#include "platform/framework/ColumnInfo.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/vuaxo.h"

#include <string>

ZEV_TRACE_UNIT("ZEVTBIND");

namespace {
// Holds a table manager's lock for a scope, so a raise inside a push releases it.
class ManagerLock {
public:
    explicit ManagerLock(TableManager& manager) : manager_(manager) { manager_.lock(); }
    ~ManagerLock() { manager_.unlock(); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

private:
    TableManager& manager_;
};
}  // namespace

unsigned long ZEVTableBinding::getColumnInfo(const ZEVTableDescription& table, ColumnInfo* info,
                                             int index) {
    // A null info also answers ColumnOutOfRange.
    if (index < 0 || index >= table.numColumns || !info) return ColumnOutOfRange;
    const ZEVTableColumn& column = table.columns[index];
    // The framework's record names columns by a non-const pointer; the names are constants
    // it only reads.
    info->name = const_cast<char*>(column.name);
    info->offset = column.offset;
    info->size = column.width;
    info->type = column.type;
    return 0;
}

unsigned long ZEVTableBinding::columnIsException(const ZEVTableDescription& table, vuaxo& request,
                                                 char* row, const char* column, _IntfOper oper,
                                                 char* value) {
    // A linear search in which the first column whose upper-case name matches decides. A character
    // field is passed as raw bytes with its width, because it has no terminator.
    for (int i = 0; i < table.numColumns; ++i) {
        const ZEVTableColumn& c = table.columns[i];
        if (!c.hasUpperName(column)) continue;
        if (c.isText()) return request.IsException(oper, row + c.offset, value, c.width);
        return request.IsException(oper, static_cast<long>(c.integerIn(row)), value);
    }
    return 0;
}

unsigned long ZEVTableBinding::addData(vuaxo& request, char* rows, int count, unsigned rowSize,
                                       TAV6_Block* traceBlock) {
    unsigned long result = 0;
    // The loop stops at the first insert that returns nonzero, so later rows are never offered.
    for (int i = 0; i < count && result == 0; ++i) {
        // Widening i to size_t before the multiply keeps the row address from wrapping in 32-bit
        // unsigned arithmetic on a large buffer.
        char* row = rows + static_cast<std::size_t>(i) * rowSize;
        // A zero from CheckForException means the row does not pass the request's predicates, and
        // it is skipped without an insert.
        if (request.CheckForException(row) == 0) continue;
        if (TAV6_Flags(traceBlock) & TAV6_FLOW)
            TAV6_Printf(traceBlock, __LINE__, "Passing row %d to InsertRow().", i);
        result = request.InsertRow(row);
    }
    return result;
}

void ZEVTableBinding::printSelf(const ZEVTableDescription& table, vuaxo& request,
                                TAV6_Block* traceBlock) {
    TAV6_Printf(traceBlock, __LINE__, "%s @%p <%u,%u>\n", table.baseClassName,
                static_cast<void*>(&request), request.SequenceNumber(), request.Handle());
    TAV6_Printf(traceBlock, __LINE__, "\t::appl=%s,table=%s,interval=%d,samptype=%d\n",
                request.ApplicationName(), request.TableName(), request._get_interval(),
                request._get_sampletype());
    request.DumpThresholds();
    TAV6_Printf(traceBlock, __LINE__, "\t_data {\n");
    int count = request.NumDataItems();
    TAV6_Printf(traceBlock, __LINE__, "\t\tcount=%d, allocated=%d, allocSize=%d\n", count,
                request.NumRowsAllocated(), request.AllocationDefault());
    // Each row is printed column by column in one of three ways. A sensitive column is tested
    // first, so it shows as '*' even when it is text. Text is printed with %.*s over its width,
    // since the field has no terminator. Anything else is printed as the 32-bit integer at its
    // offset.
    for (int i = 0; i < count; ++i) {
        const char* row = request.Data(i);
        TAV6_Printf(traceBlock, __LINE__, "\t\t{\n");
        for (int c = 0; c < table.numColumns; ++c) {
            const ZEVTableColumn& column = table.columns[c];
            if (column.isSensitive())
                TAV6_Printf(traceBlock, __LINE__, "\t\t%s=\"%s\"\n", column.name,
                            std::string(column.width, '*').c_str());
            else if (column.isText())
                TAV6_Printf(traceBlock, __LINE__, "\t\t%s=\"%.*s\"\n", column.name,
                            static_cast<int>(column.width), row + column.offset);
            else
                TAV6_Printf(traceBlock, __LINE__, "\t\t%s=%d\n", column.name,
                            column.integerIn(row));
        }
        TAV6_Printf(traceBlock, __LINE__, "\t\t}\n");
    }
    TAV6_Printf(traceBlock, __LINE__, "}\n");
}

unsigned long ZEVTableBinding::addDataToEvent(const ZEVTableDescription& table,
                                              TableManager& manager, char* rows, int count) {
    ZEV_ENTRY("ZEVTableBinding::addDataToEvent", ZEV_PUBLIC);
    unsigned long result = 0;
    // The lock is held for the whole walk and released by the destructor on every way out of the
    // function.
    ManagerLock hold(manager);
    VuaxoListIter requests(&manager);
    while (vuaxo* request = requests.Next()) {
        vuaxo::UseHandle(request->Handle());
        // The insert status that addData returns is not kept. Only Dispatch's status reaches the
        // result.
        table.addData(*request, rows, count);
        unsigned long status = request->Dispatch();
        // result keeps the last failing status, and a later success does not clear it: dispatch
        // statuses 0, 5, 0 over three requests leave 5.
        if (status != 0) {
            ZEV_TRACE_ERROR("Dispatch of %s rows to request %u failed: 0x%lx", table.table,
                            request->Handle(), status);
            result = status;
        } else if (table.rowSource && table.rowSource->pushRecord) {
            // A TakeSample of this request that is running leaves these rows out.
            table.rowSource->pushRecord(*request)->delivered(*request);
        }
        // ClearCount and Drop run for every request, whether its dispatch failed or not.
        request->ClearCount();
        request->Drop();
    }
    ZEV_RETURN(result);
}
