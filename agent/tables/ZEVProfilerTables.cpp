/*
 * Instantiates the profiler tables group, "profiler_tables", from its table list.
 */
#include "ZEVProfilerTables.h"

ZEV_TABLE_GROUP(ZEVProfilerTables, "profiler_tables", ZEV_PROFILER_TABLES)
