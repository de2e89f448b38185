/*
 * Defines ZEVDATAS with its own keyword rows rather than a keyword order. It derives tot_wait from
 * three sample values, and builds each request's data-source anchor from the request's PID and
 * NAME.
 */
#include "ZEVDATASTable.h"

#include "agent/anchors/ZEVDataSourceAnchor.h"
#include "agent/tables/ZEVWorkloadTables.h"

ZEV_TRACE_UNIT("ZEVDATAS");

namespace {
// The absent integer is 0, the process id that buildQueryAnchor's anchor treats as matching every
// data source.
constexpr auto zevdatasIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVDATAS", 34, 1104, 25,
                                  ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
// Read by position plus two: PID is values.integer(2) and NAME is values.text(3).
constexpr std::array<const char*, 2> zevdatasFilters{{"PID", "NAME"}};
// Only the value columns sort; rates and averages have no row.
constexpr std::array<ZEVAgent::_KeywordTable, 9> zevdatasKeywords{{{"pid", 4, 0},
                                                                   {"int_time", 21, 0},
                                                                   {"num_conn", 783, 0},
                                                                   {"tot_cwait", 784, 0},
                                                                   {"max_cwait", 785, 0},
                                                                   {"num_query", 786, 0},
                                                                   {"tot_qresp", 787, 0},
                                                                   {"num_update", 788, 0},
                                                                   {"tot_uresp", 789, 0}}};
}  // namespace

// The KEYWORDS form takes zevdatasKeywords in place of both extra keywords and a keyword order.
ZEV_TABLE_DEFINE_KEYWORDS(zevdatas, ZEVDATAS, ZEVDATAS_COLUMNS, zevdatasIdentity, zevdatasFilters,
                          zevdatasKeywords)

void zevdatas::tot_wait(ZEVTableRowContext& context) {
    // The three numbers are the keyword ids of tot_cwait, tot_qresp and tot_uresp, passed to
    // sumOfValues.
    context.setInteger(zevworkload::sumOfValues(*context.sample, {784, 787, 789}));
}

// Process id 0 and an empty name match every data source.
ZEVResourceAnchor* zev_zevdatas_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // The process id is narrowed to unsigned before it reaches the anchor.
    return new ZEVDataSourceAnchor(static_cast<unsigned>(values.integer(2)), values.text(3));
}
