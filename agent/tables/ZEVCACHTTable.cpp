/*
 * Defines ZEVCACHT with a published keyword order, and builds each request's cache-template anchor
 * from the request's CACHET_NAM and SUMMARY values.
 */
#include "ZEVCACHTTable.h"

#include "agent/anchors/ZEVCacheTemplateAnchor.h"

ZEV_TRACE_UNIT("ZEV51AGT");

namespace {
constexpr auto zevcachtIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVCACHT, version: 0412 on 03/19/04 17:12:26", 68,
                                  928, 20, ZEVTableDescription::SortOnKey}
        .withTakeSampleName("ZEVCACHT_AGENT_NAME :: TakeSample")
        .withBindingComponent("DOV130");
// Filter values are read by position plus two. text(2) is CACHET_NAM and integer(3) is SUMMARY, so
// reordering this list means changing buildQueryAnchor to match.
constexpr std::array<const char*, 2> zevcachtFilters{{"CACHET_NAM", "SUMMARY"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevcachtExtraKeywords{};
// pct_used sorts by its plain value, after the entries.
constexpr std::array<const char*, 32> zevcachtKeywordOrder{{
    "cachet_il",  "num_dishit", "rte_dishit", "num_memhit", "rte_memhit", "num_remhit",
    "rte_remhit", "num_expinv", "rte_expinv", "num_lruinv", "rte_lruinv", "num_tout",
    "rte_tout",   "num_create", "pct_used",   "num_misses", "rte_misses", "num_creqs",
    "rte_creqs",  "num_jvmreq", "rte_jvmreq", "num_meminv", "rte_meminv", "num_disinv",
    "rte_disinv", "num_locinv", "rte_locinv", "num_reminv", "rte_reminv", "num_rcreat",
    "rte_rcreat", "summary"}};
}  // namespace

// The 32 names are every value and rate column plus pct_used and summary. The prefix, iltype,
// cachet_nam, rates and ref_num are left out.
ZEV_TABLE_DEFINE_ORDERED(zevcacht, ZEVCACHT, ZEVCACHT_COLUMNS, zevcachtIdentity, zevcachtFilters,
                         zevcachtExtraKeywords, zevcachtKeywordOrder)

// An empty template name and a summary of -1 (no SUMMARY predicate) match every template.
ZEVResourceAnchor* zev_zevcacht_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // Unlike ZEVCONTN and ZEVDATAS, the identity sets no absent integer; SUMMARY is narrowed to
    // int.
    return new ZEVCacheTemplateAnchor(values.text(2), static_cast<int>(values.integer(3)));
}
