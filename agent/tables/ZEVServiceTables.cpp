/*
 * Instantiates the service tables group, "service_tables", from its table list.
 */
#include "ZEVServiceTables.h"

ZEV_TABLE_GROUP(ZEVServiceTables, "service_tables", ZEV_SERVICE_TABLES)
