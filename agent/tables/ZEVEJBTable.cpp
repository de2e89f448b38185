#include "ZEVEJBTable.h"

#include "agent/anchors/ZEVEJBAnchor.h"

ZEV_TRACE_UNIT("ZEVEJB");

namespace {
constexpr ZEVTableDescription::Identity zevejbIdentity{
    "@(#) AXO: ZEV.ZEVEJB, version: 0138 on 09/19/01 08:53:24", 5, 1020, 25,
    ZEVTableDescription::SortOnRowLimit};
constexpr std::array<const char*, 2> zevejbFilters{{"CONT_NAME", "BEAN_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevejbExtraKeywords{};
} // namespace

ZEV_TABLE_DEFINE(zevejb, ZEVEJB, ZEVEJB_COLUMNS, zevejbIdentity, zevejbFilters, zevejbExtraKeywords)

// The whole names (not cut to the columns); an empty one matches every container or bean.
ZEVResourceAnchor* zev_zevejb_agent::buildQueryAnchor(const RWCString* values, const zev_zevejb_data_t*) {
    return new ZEVEJBAnchor(values[2].data(), values[3].data());
}
