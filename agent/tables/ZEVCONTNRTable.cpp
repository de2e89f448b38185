#include "ZEVCONTNRTable.h"

#include "agent/anchors/ZEVContainerAnchor.h"

ZEV_TRACE_UNIT("ZEVCONTNR");

namespace {
constexpr ZEVTableDescription::Identity zevcontnrIdentity{
    "@(#) AXO: ZEV.ZEVCONTNR, version: 0138 on 09/19/01 09:07:36", 2, 996, 25,
    ZEVTableDescription::SortOnRowLimit};
constexpr std::array<const char*, 2> zevcontnrFilters{{"CONT_NAME", "SUMMARY"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevcontnrExtraKeywords{};
} // namespace

ZEV_TABLE_DEFINE(zevcontnr, ZEVCONTNR, ZEVCONTNR_COLUMNS, zevcontnrIdentity, zevcontnrFilters,
                 zevcontnrExtraKeywords)

// The whole container name (not cut to the column) and a summary of -1 when the request
// gave none; both empty / -1 match every container.
ZEVResourceAnchor* zev_zevcontnr_agent::buildQueryAnchor(const RWCString* values,
                                                         const zev_zevcontnr_data_t* row) {
    return new ZEVContainerAnchor(values[2].data(), row->summary);
}
