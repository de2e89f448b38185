#include "ZEVTHRDPTable.h"

#include "agent/anchors/ZEVThreadPoolAnchor.h"

ZEV_TRACE_UNIT("ZEVTHRDP");

namespace {
// KEYWORDS/TRACENAME: explicit keyword rows (avg_inact has none) and the component-trace
// entry "ZEVTHRPD" wait for the template's options.
constexpr ZEVTableDescription::Identity zevthrdpIdentity{
    "@(#) AXO: ZEV.ZEVTHRDP, version: 0415 on 04/06/04 13:43:02", 73, 836, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 2> zevthrdpFilters{{"THRDP_NAME", "SUMMARY"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevthrdpExtraKeywords{};
constexpr std::array<const char*, 11> zevthrdpKeywordOrder{{
    "thrdp_il", "num_create", "rte_create", "num_destry", "rte_destry", "num_actthr",
    "pool_size", "pct_timmax", "summary", "max_size", "avg_inact"}};
}  // namespace

ZEV_TABLE_DEFINE_ORDERED(zevthrdp, ZEVTHRDP, ZEVTHRDP_COLUMNS, zevthrdpIdentity, zevthrdpFilters,
                         zevthrdpExtraKeywords, zevthrdpKeywordOrder)

// An empty pool name and a summary of -1 (no SUMMARY predicate) match every pool.
ZEVResourceAnchor* zev_zevthrdp_agent::buildQueryAnchor(const RWCString* values,
                                                        const zev_zevthrdp_data_t* row) {
    return new ZEVThreadPoolAnchor(values[2].data(), row->summary);
}
