/*
 * Defines the ZEVTHREAD table. Its identity sets an absent-integer value of 0, and it has the PID
 * and THREAD_ID filters and sort keywords that map column names to sample keys. It adds the anchor
 * built from the two filters and two per-second CPU columns computed from values already in the
 * row.
 */
#include "ZEVTHREADTable.h"

#include "agent/anchors/ZEVThreadAnchor.h"

#include <cstdint>

ZEV_TRACE_UNIT("ZEV08AGT");

namespace {
constexpr auto zevthreadIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVTHREAD, version: 0138 on 09/19/01 08:53:26", 10,
                                  956, 25, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
constexpr std::array<const char*, 2> zevthreadFilters{{"PID", "THREAD_ID"}};
// as_cpu has no row, so a request cannot sort on it.
constexpr std::array<ZEVAgent::_KeywordTable, 17> zevthreadKeywords{{{"pid", 4, 0},
                                                                    {"thread_id", 2, 0},
                                                                    {"cont_evnt", 304, 0},
                                                                    {"monc_time", 305, 0},
                                                                    {"wait_evnt", 306, 0},
                                                                    {"wait_time", 307, 0},
                                                                    {"heap_evnt", 308, 0},
                                                                    {"heap_byte", 309, 0},
                                                                    {"cpu_pct", 311, 2},
                                                                    {"monc_pct", 312, 2},
                                                                    {"wait_pct", 313, 2},
                                                                    {"rte_heap", 308, 1},
                                                                    {"num_csamp", 310, 0},
                                                                    {"num_busy", 311, 0},
                                                                    {"num_cont", 312, 0},
                                                                    {"num_wait", 313, 0},
                                                                    {"num_cycle", 315, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevthread, ZEVTHREAD, ZEVTHREAD_COLUMNS, zevthreadIdentity,
                          zevthreadFilters, zevthreadKeywords)

// A process id or thread id of 0 (no PID or THREAD_ID equality) matches every one.
ZEVResourceAnchor* zev_zevthread_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // Places 2 and 3 are the PID and THREAD_ID filters, in zevthreadFilters order.
    return new ZEVThreadAnchor(static_cast<unsigned>(values.integer(2)),
                               static_cast<unsigned>(values.integer(3)));
}

// Whole CPU units per second of the interval, truncated toward zero: cpu 125 over 60 seconds gives
// 2. A cpu of -1, or an interval under one second, yields -1 before any division.
int zevthread::processCpuPerSecond(int cpu, int intervalSeconds) {
    if (intervalSeconds < 1 || cpu == -1) return -1;
    return cpu / intervalSeconds;
}

// Scales the process rate by the thread's percent. Cpu 600 over 60 seconds gives 10 per second;
// with cpuPercent 250 the product 2500 divided by 1000 gives 2. Any -1 input, or an interval under
// one second, yields -1.
int zevthread::threadCpuPerSecond(int cpu, int intervalSeconds, int cpuPercent) {
    if (intervalSeconds < 1 || cpu == -1 || cpuPercent == -1) return -1;
    // The product wraps in 32 bits, two's complement, before the division.
    const std::int64_t product =
        static_cast<std::int64_t>(processCpuPerSecond(cpu, intervalSeconds)) * cpuPercent;
    // Keeps the low 32 bits of the product, so a product of 2^32 + 5000 becomes 5000 and yields 5;
    // the division then truncates toward zero.
    return ZEVTableColumn::low32(product) / 1000;
}

void zevthread::as_cpup(ZEVTableRowContext& context) {
    const zev_zevthread_data_t& row = context.rowAs<zev_zevthread_data_t>();
    // Reads as_cpu and int_time from the row being built, not from the sample.
    context.setInteger(processCpuPerSecond(row.as_cpu, row.int_time));
}

void zevthread::as_th_cpup(ZEVTableRowContext& context) {
    const zev_zevthread_data_t& row = context.rowAs<zev_zevthread_data_t>();
    // cpu_pct also comes from the row; any of the three at -1 makes the column -1.
    context.setInteger(threadCpuPerSecond(row.as_cpu, row.int_time, row.cpu_pct));
}
