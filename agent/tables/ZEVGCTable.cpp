#include "ZEVGCTable.h"

#include "agent/anchors/ZEVGCAnchor.h"

ZEV_TRACE_UNIT("ZEV12AGT");

namespace {
constexpr auto zevgcIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVGC", 14, 712, 20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
constexpr std::array<const char*, 1> zevgcFilters{{"PID"}};
// byte_free, in_use, in_use_d, numb_free, real_time, real_tpct and gc_rate have no row, so a
// request cannot sort on them.
constexpr std::array<ZEVAgent::_KeywordTable, 6> zevgcKeywords{{{"pid", 4, 0},
                                                                {"num_run", 352, 0},
                                                                {"tot_cpu", 350, 0},
                                                                {"cpu_pct", 350, 2},
                                                                {"num_free", 341, 0},
                                                                {"num_move", 342, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevgc, ZEVGC, ZEVGC_COLUMNS, zevgcIdentity, zevgcFilters, zevgcKeywords)

// A process id of 0 (no PID equality) matches every process.
ZEVResourceAnchor* zev_zevgc_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVGCAnchor(static_cast<unsigned>(values.integer(2)));
}
