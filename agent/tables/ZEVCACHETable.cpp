#include "ZEVCACHETable.h"

#include "agent/anchors/ZEVCacheAnchor.h"

ZEV_TRACE_UNIT("ZEV50AGT");

namespace {
constexpr auto zevcacheIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVCACHE, version: 0347 on 11/18/03 08:48:04", 67,
                                  556, 20, ZEVTableDescription::SortOnKey}
        .withTakeSampleName("ZEVCACHE_AGENT_NAME :: TakeSample")
        .withBindingComponent("DOV130");
// No column is named CONT_NAME, so no request gives it a value.
constexpr std::array<const char*, 1> zevcacheFilters{{"CONT_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevcacheExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zevcache, ZEVCACHE, ZEVCACHE_COLUMNS, zevcacheIdentity, zevcacheFilters,
                 zevcacheExtraKeywords)

// The empty name matches every dynamic cache.
ZEVResourceAnchor* zev_zevcache_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVCacheAnchor(values.text(2));
}
