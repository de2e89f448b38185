#include "ZEVORBRTable.h"

#include "agent/anchors/ZEVORBAnchor.h"

ZEV_TRACE_UNIT("ZEVORBR");

namespace {
constexpr ZEVTableDescription::Identity zevorbrIdentity{
    "@(#) AXO: ZEV.ZEVORBR, version: 0347 on 11/18/03 08:48:05", 70, 556, 20,
    ZEVTableDescription::SortOnKey};
// No column is named CONT_NAME, so no request gives it a value.
constexpr std::array<const char*, 1> zevorbrFilters{{"CONT_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevorbrExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zevorbr, ZEVORBR, ZEVORBR_COLUMNS, zevorbrIdentity, zevorbrFilters,
                 zevorbrExtraKeywords)

// The empty name matches every ORB sample.
ZEVResourceAnchor* zev_zevorbr_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVORBAnchor(values.text(2));
}
