/*
 * Describes ZEVIFWDT to the table framework. The identity ties it to in-flight details (sample
 * type 65) with 1508-byte rows, and the keyword rows map sortable columns to sample keys.
 * buildQueryAnchor builds the detail anchor from six filters, and cpu_timep computes the CPU share
 * from columns already in the row.
 */
#include "ZEVIFWDTTable.h"

#include "agent/anchors/ZEVInflightDetailAnchor.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"

ZEV_TRACE_UNIT("ZEV56AGT");

namespace {
constexpr auto zevifwdtIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVIFWDT, version: 0342 on 10/14/03 12:59:22", 65,
                                  1508, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::AlwaysZero)
        .withAbsentInteger(0);
// buildQueryAnchor reads these filters at positions 2 to 7 in this order: PID at 2, WORK_TYPE at
// 3, the two names at 4 and 5, WORK_ID at 6 and THRED_NAM at 7.
constexpr std::array<const char*, 6> zevifwdtFilters{
    {"PID", "WORK_TYPE", "WORK_NM1", "WORK_NM2", "WORK_ID", "THRED_NAM"}};
// time_start sorts by the start time as a number, cpu_timep by the interval's CPU time.
constexpr std::array<ZEVAgent::_KeywordTable, 11> zevifwdtKeywords{{{"pid", 4, 0},
                                                                   {"work_type", 700, 0},
                                                                   {"work_id", 1153, 0},
                                                                   {"stack_lvl", 1163, 0},
                                                                   {"time_start", 1154, 0},
                                                                   {"time_run", 1155, 0},
                                                                   {"cpu_time", 1157, 0},
                                                                   {"cpu_timei", 1156, 0},
                                                                   {"cpu_timep", 1156, 0},
                                                                   {"heap_alloc", 1165, 0},
                                                                   {"inmeth_tim", 1167, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevifwdt, ZEVIFWDT, ZEVIFWDT_COLUMNS, zevifwdtIdentity, zevifwdtFilters,
                          zevifwdtKeywords)

// A 0 or an empty value matches any request; the work id is the filter's 32-bit number
// widened with its sign; the detail's second id is always open.
ZEVResourceAnchor* zev_zevifwdt_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // A negative pid filter wraps in the unsigned cast and then matches only that large number.
    return new ZEVInflightDetailAnchor(static_cast<unsigned>(values.integer(2)), values.text(4),
                                       values.text(5), values.text(7), values.integer(6),
                                       static_cast<int>(values.integer(3)), 0);
}

// Works from the row being built rather than the sample, so it uses the interval, run time and
// interval CPU time as stored in their 32-bit columns.
void zevifwdt::cpu_timep(ZEVTableRowContext& context) {
    const zev_zevifwdt_data_t& row = context.rowAs<zev_zevifwdt_data_t>();
    // The processor count comes from ZEVAppServerSample, not from the row or the detail sample.
    context.setInteger(zevinflight::detailCpuPercent(row.int_time, row.time_run, row.cpu_timei,
                                                     ZEVAppServerSample::getNumProcessors()));
}
