/*
 * Defines the group that registers the four lock-analysis tables as lock_tables.
 */
#include "ZEVLockTables.h"

ZEV_TABLE_GROUP(ZEVLockTables, "lock_tables", ZEV_LOCK_TABLES)
