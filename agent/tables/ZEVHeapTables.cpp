#include "ZEVHeapTables.h"

#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVTableColumn.h"
#include "agent/tables/ZEVTableSampling.h"

ZEV_TABLE_GROUP(ZEVHeapTables, "heap_tables", ZEV_HEAP_TABLES)

long long ZEVHeapTables::growTime(long long milliseconds) {
    // Split so that adding the half second cannot overflow at the top of the range.
    if (milliseconds >= 0) return milliseconds / 1000 + (milliseconds % 1000 + 500) / 1000;
    // From -500 on the sum is not positive and cannot overflow; above it the quotient is 0.
    if (milliseconds > -500) return 0;
    return (milliseconds + 500) / 1000;
}

void ZEVHeapTables::growTimeColumn(ZEVTableRowContext& context) {
    context.setInteger(growTime(context.sample->getNumericData(1194)));
}

void ZEVHeapTables::putJoinedNames(ZEVTableRowContext& context, int firstKey, int secondKey) {
    // Built from the whole texts, not from the columns' cut copies.
    RWCString first = context.sample->getStringData(firstKey);
    RWCString second = context.sample->getStringData(secondKey);
    RWCString name = ZEVTableSampling::createWorkloadName(first.data(), second.data(), 32);
    context.setText(name.data());
}
