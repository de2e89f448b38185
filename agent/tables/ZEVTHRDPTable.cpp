#include "ZEVTHRDPTable.h"

#include "agent/anchors/ZEVThreadPoolAnchor.h"

ZEV_TRACE_UNIT("ZEVTHRDP");

namespace {
// The component-trace entry bears its own name; "Table entered" keeps the table id.
constexpr auto zevthrdpIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVTHRDP, version: 0415 on 04/06/04 13:43:02", 73,
                                  836, 20, ZEVTableDescription::SortOnKey}
        .withEntryName("ZEVTHRPD");
constexpr std::array<const char*, 2> zevthrdpFilters{{"THRDP_NAME", "SUMMARY"}};
// avg_inact has no row, so a request cannot sort on it.
constexpr std::array<ZEVAgent::_KeywordTable, 10> zevthrdpKeywords{{{"thrdp_il", 92, 0},
                                                                   {"num_create", 87, 0},
                                                                   {"rte_create", 87, 1},
                                                                   {"num_destry", 88, 0},
                                                                   {"rte_destry", 88, 1},
                                                                   {"num_actthr", 89, 0},
                                                                   {"pool_size", 90, 0},
                                                                   {"pct_timmax", 91, 0},
                                                                   {"summary", 17, 0},
                                                                   {"max_size", 1296, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevthrdp, ZEVTHRDP, ZEVTHRDP_COLUMNS, zevthrdpIdentity, zevthrdpFilters,
                          zevthrdpKeywords)

// An empty pool name and a summary of -1 (no SUMMARY predicate) match every pool.
ZEVResourceAnchor* zev_zevthrdp_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVThreadPoolAnchor(values.text(2), static_cast<int>(values.integer(3)));
}
