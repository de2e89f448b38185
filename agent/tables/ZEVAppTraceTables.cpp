/*
 * Registers the application trace tables' group, then sets zevapptf's summaryServerName as the
 * servers' trace summary reader.
 */
#include "ZEVAppTraceTables.h"

#include "ZEVAPPTFTable.h"
#include "agent/appserver/ZEVApplicationServerBase.h"

ZEV_TABLE_GROUP(ZEVAppTraceTables, "trace_tables", ZEV_APP_TRACE_TABLES)

void ZEVAppTraceTables::registerTables() {
    group().registerTables();
    ZEVApplicationServerBase::setTraceSummaryReader(&zev_zevapptf_agent::summaryServerName);
}
