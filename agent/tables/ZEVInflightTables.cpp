/*
 * Defines the group that registers the four in-flight tables as inflight_tables.
 */
#include "ZEVInflightTables.h"

ZEV_TABLE_GROUP(ZEVInflightTables, "inflight_tables", ZEV_INFLIGHT_TABLES)
