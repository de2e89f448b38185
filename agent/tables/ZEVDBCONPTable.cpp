/*
 * Defines the ZEVDBCONP table from its column list, identity, two filters and no extra keywords,
 * and builds the anchor a query uses to pick connection pools by data-source name and summary.
 */
#include "ZEVDBCONPTable.h"

#include "agent/anchors/ZEVDBConnectionAnchor.h"

ZEV_TRACE_UNIT("ZEVDBCONP");

namespace {
constexpr ZEVTableDescription::Identity zevdbconpIdentity{
    "@(#) AXO: ZEV.ZEVDBCONP, version: 0407 on 02/13/04 10:31:41", 7, 1024, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 2> zevdbconpFilters{{"NAME", "SUMMARY"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevdbconpExtraKeywords{};
} // namespace

ZEV_TABLE_DEFINE(zevdbconp, ZEVDBCONP, ZEVDBCONP_COLUMNS, zevdbconpIdentity, zevdbconpFilters,
                 zevdbconpExtraKeywords)

// An empty data-source name and a summary of -1 (no SUMMARY predicate) match every pool.
ZEVResourceAnchor* zev_zevdbconp_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // Values 2 and 3 follow the order of zevdbconpFilters, NAME then SUMMARY, and the summary is
    // narrowed to int for the anchor.
    return new ZEVDBConnectionAnchor(values.text(2), static_cast<int>(values.integer(3)));
}
