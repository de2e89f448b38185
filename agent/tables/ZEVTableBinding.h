// The binding of every attribute table to the framework, written once: column metadata,
// the filter check of one predicate on one row, the insertion of filtered rows, the trace
// printout of a request and the push of event rows to a table's open requests. Each
// table's generated classes (ZEVTableTemplate.h) forward to these with the table's
// ZEVTableDescription.
//
// Ownership: nothing is kept; rows are handed over by address and the framework copies
// the ones it inserts.
//
// Locking: addDataToEvent holds the table manager's lock for its whole walk over the open
// requests, so pushes of one table never interleave; the others run on the request's
// thread and take no lock.
//
// Return codes are the framework's (0 = OK): ColumnOutOfRange for a column index outside
// the table, ManagerNotCreated when a table's manager could not be made; an insert's or a
// dispatch's own status is passed on unchanged.
#pragma once

#include "agent/tables/ZEVTableDescription.h"
#include "platform/framework/IntfOper.h"

struct ColumnInfo;
struct TAV6_Block;
class TableManager;
class vuaxo;

class ZEVTableBinding {
public:
    static constexpr unsigned long ManagerNotCreated = 0x21060002;
    static constexpr unsigned long ColumnOutOfRange = 0x21060007;

    // Fills info for 0 <= index < numColumns and answers 0; else ColumnOutOfRange and info
    // is left as it was.
    static unsigned long getColumnInfo(const ZEVTableDescription& table, ColumnInfo* info, int index);
    // The framework's verdict on "column oper value" for the row: the column named exactly
    // by its upper-case name (a character column compared over its whole width, an integer
    // column as long); 0 for a name the table does not have.
    static unsigned long columnIsException(const ZEVTableDescription& table, vuaxo& request,
                                           char* row, const char* column, _IntfOper oper,
                                           char* value);
    // Offers count consecutive rows to the request's filter and inserts those that pass,
    // stopping at the first insert that fails: 0 or that insert's status. With flag 0x01 of
    // the table's trace block each inserted row's index is traced.
    static unsigned long addData(vuaxo& request, char* rows, int count, unsigned rowSize,
                                 TAV6_Block* traceBlock);
    // The request and its rows on the table's trace block (the caller tests flag 0x10);
    // a sensitive column shows as '*' over its width.
    static void printSelf(const ZEVTableDescription& table, vuaxo& request, TAV6_Block* traceBlock);
    // Hands the rows to every open request of the manager's table, dispatching each: 0, or
    // the last failing dispatch's status. Every open request is served. A pushed table's
    // request keeps what a successful dispatch delivered in its push record.
    static unsigned long addDataToEvent(const ZEVTableDescription& table, TableManager& manager,
                                        char* rows, int count);
};
