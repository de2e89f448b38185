#include "ZEVEJBTable.h"

#include "agent/anchors/ZEVEJBAnchor.h"

ZEV_TRACE_UNIT("ZEVEJB");

namespace {
constexpr ZEVTableDescription::Identity zevejbIdentity{
    "@(#) AXO: ZEV.ZEVEJB, version: 0138 on 09/19/01 08:53:24", 5, 1020, 25,
    ZEVTableDescription::SortOnRowLimit};
constexpr std::array<const char*, 2> zevejbFilters{{"CONT_NAME", "BEAN_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevejbExtraKeywords{};
// The order of the published keyword table: the method-call rate among the pool rates,
// the destruction rate last.
constexpr std::array<const char*, 39> zevejbKeywordOrder{{
    "bean_il", "bop_il", "bean_type", "num_create", "num_remove", "num_passiv",
    "num_activ", "num_load", "num_store", "num_instnt", "num_dstry", "num_bactiv",
    "num_blive", "mthd_rt", "mthd_calls", "mthd_load", "rte_create", "rte_remove",
    "rte_passiv", "rte_activ", "rte_load", "rte_store", "rte_instnt", "num_gets",
    "num_get_fn", "num_put", "num_put_ds", "num_drain", "avg_dr_sz", "pool_size",
    "rte_gets", "rte_get_fn", "rte_mt_cal", "rte_put", "rte_put_ds", "rte_drain",
    "avg_cr_tim", "avg_rm_tim", "rte_dstry"}};
} // namespace

ZEV_TABLE_DEFINE_ORDERED(zevejb, ZEVEJB, ZEVEJB_COLUMNS, zevejbIdentity, zevejbFilters,
                         zevejbExtraKeywords, zevejbKeywordOrder)

// The whole names (not cut to the columns); an empty one matches every container or bean.
ZEVResourceAnchor* zev_zevejb_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVEJBAnchor(values.text(2), values.text(3));
}
