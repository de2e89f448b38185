/*
 * Registers the ZEVORBIN table: its identity for ORB interceptor samples (type 71) with an
 * 804-byte row, its two filter columns, no extra keywords, and the query anchor built from those
 * filters.
 */
#include "ZEVORBINTable.h"

#include "agent/anchors/ZEVORBInterceptorAnchor.h"

ZEV_TRACE_UNIT("ZEVORBIN");

namespace {
constexpr ZEVTableDescription::Identity zevorbinIdentity{
    "@(#) AXO: ZEV.ZEVORBIN, version: 0339 on 09/25/03 10:13:34", 71, 804, 20,
    ZEVTableDescription::SortOnKey};
// The order of these filters fixes the indexes buildQueryAnchor reads: ICEPTR_NAM's text at 2,
// SUMMARY's integer at 3.
constexpr std::array<const char*, 2> zevorbinFilters{{"ICEPTR_NAM", "SUMMARY"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevorbinExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zevorbin, ZEVORBIN, ZEVORBIN_COLUMNS, zevorbinIdentity, zevorbinFilters,
                 zevorbinExtraKeywords)

// An empty interceptor name and a summary of -1 (no SUMMARY predicate) match every
// interceptor.
ZEVResourceAnchor* zev_zevorbin_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVORBInterceptorAnchor(values.text(2), static_cast<int>(values.integer(3)));
}
