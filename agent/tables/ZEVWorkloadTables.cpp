#include "ZEVWorkloadTables.h"

ZEV_TABLE_GROUP(ZEVWorkloadTables, "workload_tables", ZEV_WORKLOAD_TABLES)
