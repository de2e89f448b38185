/*
 * Builds the group named gc_tables from the four tables ZEV_GC_TABLES lists.
 */
#include "ZEVGCTables.h"

ZEV_TABLE_GROUP(ZEVGCTables, "gc_tables", ZEV_GC_TABLES)
