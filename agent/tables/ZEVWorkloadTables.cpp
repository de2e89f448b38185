#include "ZEVWorkloadTables.h"

#include "agent/records/ZEVSample.h"

ZEV_TABLE_GROUP(ZEVWorkloadTables, "workload_tables", ZEV_WORKLOAD_TABLES)

// The sum wraps as the 64-bit counters it adds would: the row keeps its low 32 bits, which
// wrapping leaves as the true sum's.
long long zevworkload::sumOfValues(const ZEVSample& sample, std::initializer_list<int> keys) {
    unsigned long long total = 0;
    bool any = false;
    for (int key : keys) {
        const long long part = sample.getNumericData(key);
        if (part == -1) continue;
        total += static_cast<unsigned long long>(part);
        any = true;
    }
    return any ? static_cast<long long>(total) : -1;
}
