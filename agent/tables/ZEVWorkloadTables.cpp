#include "ZEVWorkloadTables.h"

#include "agent/records/ZEVSample.h"

ZEV_TABLE_GROUP(ZEVWorkloadTables, "workload_tables", ZEV_WORKLOAD_TABLES)

long long zevworkload::sumOfValues(const ZEVSample& sample, std::initializer_list<int> keys) {
    long long total = 0;
    bool any = false;
    for (int key : keys) {
        const long long part = sample.getNumericData(key);
        if (part == -1) continue;
        total += part;
        any = true;
    }
    return any ? total : -1;
}
