#include "ZEVJ2CTable.h"

#include "agent/anchors/ZEVJ2CPoolAnchor.h"

ZEV_TRACE_UNIT("ZEVJ2C");

namespace {
constexpr ZEVTableDescription::Identity zevj2cIdentity{
    "@(#) AXO: ZEV.ZEVJ2C, version: 0407 on 02/13/04 10:31:41", 69, 884, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 2> zevj2cFilters{{"CFACT_NAME", "SUMMARY"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevj2cExtraKeywords{};
// The summary flag sorts after the pool's figures, before the configured maximum.
constexpr std::array<const char*, 22> zevj2cKeywordOrder{{
    "j2c_il",    "num_mgcon", "num_conn",   "num_create", "rte_create", "num_destry",
    "rte_destry", "num_alloc", "rte_alloc",  "num_freed",  "rte_freed",  "num_tout",
    "rte_tout",  "free_psize", "pool_size", "avg_waiter", "perc_used",  "perc_maxed",
    "avg_wait",  "avg_use",   "summary",    "max_size"}};
}  // namespace

ZEV_TABLE_DEFINE_ORDERED(zevj2c, ZEVJ2C, ZEVJ2C_COLUMNS, zevj2cIdentity, zevj2cFilters,
                         zevj2cExtraKeywords, zevj2cKeywordOrder)

// An empty factory name and a summary of -1 (no SUMMARY predicate) match every pool.
ZEVResourceAnchor* zev_zevj2c_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVJ2CPoolAnchor(values.text(2), static_cast<int>(values.integer(3)));
}
