#include "ZEVWLMSRTable.h"

#include "agent/anchors/ZEVWLMServerAnchor.h"

ZEV_TRACE_UNIT("ZEVWLMSR");

namespace {
constexpr ZEVTableDescription::Identity zevwlmsrIdentity{
    "@(#) AXO: ZEV.ZEVWLMSR, version: 0407 on 02/12/04 15:06:35", 75, 600, 20,
    ZEVTableDescription::SortOnKey};
// No column is named CONT_NAME, so no request gives it a value.
constexpr std::array<const char*, 1> zevwlmsrFilters{{"CONT_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevwlmsrExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zevwlmsr, ZEVWLMSR, ZEVWLMSR_COLUMNS, zevwlmsrIdentity, zevwlmsrFilters,
                 zevwlmsrExtraKeywords)

// The empty name matches every WLM server sample.
ZEVResourceAnchor* zev_zevwlmsr_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVWLMServerAnchor(values.text(2));
}
