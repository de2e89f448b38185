#include "ZEVWLMCLTable.h"

#include "agent/anchors/ZEVWLMClientAnchor.h"

ZEV_TRACE_UNIT("ZEVWLMCL");

namespace {
constexpr ZEVTableDescription::Identity zevwlmclIdentity{
    "@(#) AXO: ZEV.ZEVWLMCL, version: 0339 on 09/25/03 10:13:34", 74, 560, 20,
    ZEVTableDescription::SortOnKey};
// No column is named CONT_NAME, so no request gives it a value.
constexpr std::array<const char*, 1> zevwlmclFilters{{"CONT_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevwlmclExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zevwlmcl, ZEVWLMCL, ZEVWLMCL_COLUMNS, zevwlmclIdentity, zevwlmclFilters,
                 zevwlmclExtraKeywords)

// The empty name matches every WLM client sample.
ZEVResourceAnchor* zev_zevwlmcl_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVWLMClientAnchor(values.text(2));
}
