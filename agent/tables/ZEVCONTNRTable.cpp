#include "ZEVCONTNRTable.h"

#include "agent/anchors/ZEVContainerAnchor.h"

ZEV_TRACE_UNIT("ZEVCONTNR");

namespace {
constexpr ZEVTableDescription::Identity zevcontnrIdentity{
    "@(#) AXO: ZEV.ZEVCONTNR, version: 0138 on 09/19/01 09:07:36", 2, 996, 25,
    ZEVTableDescription::SortOnRowLimit};
constexpr std::array<const char*, 2> zevcontnrFilters{{"CONT_NAME", "SUMMARY"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevcontnrExtraKeywords{};
// The order of the published keyword table: the instrumentation level first, then each kind
// of bean with its values and rates, the totals last.
constexpr std::array<const char*, 62> zevcontnrKeywordOrder{{
    "cont_il", "mthd_rt", "mthd_calls", "avg_sl_liv", "avg_sl_ml", "num_sl_in",
    "num_sl_ds", "rte_sl_in", "rte_sl_ds", "avg_eb_liv", "avg_eb_act", "avt_eb_ml",
    "num_eb_in", "num_eb_ds", "num_eb_cr", "num_eb_rm", "num_eb_act", "num_eb_pas",
    "num_eb_lod", "num_eb_sto", "rte_eb_in", "rte_eb_ds", "rte_eb_cr", "rte_eb_rm",
    "rte_eb_act", "rte_eb_pas", "rte_eb_lod", "rte_eb_sto", "rte_mt_cal", "avg_sf_liv",
    "avg_sf_act", "avg_sf_ml", "num_sf_in", "num_sf_ds", "num_sf_cr", "num_sf_rm",
    "num_sf_act", "num_sf_pas", "rte_sf_in", "rte_sf_ds", "rte_sf_cr", "rte_sf_rm",
    "rte_sf_act", "rte_sf_pas", "summary", "avg_cr_tim", "avg_rm_tim", "num_to_cr",
    "num_to_rm", "num_to_act", "num_to_pas", "num_to_in", "num_to_ds", "avg_to_act",
    "avg_to_liv", "avg_to_ml", "rte_to_cr", "rte_to_rm", "rte_to_act", "rte_to_pas",
    "rte_to_in", "rte_to_ds"}};
} // namespace

ZEV_TABLE_DEFINE_ORDERED(zevcontnr, ZEVCONTNR, ZEVCONTNR_COLUMNS, zevcontnrIdentity, zevcontnrFilters,
                         zevcontnrExtraKeywords, zevcontnrKeywordOrder)

// The whole container name (not cut to the column) and a summary of -1 when the request
// gave none; both empty / -1 match every container.
ZEVResourceAnchor* zev_zevcontnr_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVContainerAnchor(values.text(2), static_cast<int>(values.integer(3)));
}
