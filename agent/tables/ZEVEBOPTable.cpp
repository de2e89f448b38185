#include "ZEVEBOPTable.h"

#include "agent/anchors/ZEVObjectPoolAnchor.h"

ZEV_TRACE_UNIT("ZEVEBOP");

namespace {
constexpr ZEVTableDescription::Identity zevebopIdentity{
    "@(#) AXO: ZEV.ZEVEBOP, version: 0138 on 09/19/01 08:53:27", 4, 804, 25, ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 2> zevebopFilters{{"CONT_NAME", "SUMMARY"}};
// The pool's instrumentation level has no column, yet a request may sort on it.
constexpr std::array<ZEVAgent::_KeywordTable, 1> zevebopExtraKeywords{{{"bop_il", 56, 0}}};
} // namespace

ZEV_TABLE_DEFINE(zevebop, ZEVEBOP, ZEVEBOP_COLUMNS, zevebopIdentity, zevebopFilters, zevebopExtraKeywords)

// An empty container name and a summary of -1 (no SUMMARY predicate) match every pool.
ZEVResourceAnchor* zev_zevebop_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVObjectPoolAnchor(values.text(2), static_cast<int>(values.integer(3)));
}
