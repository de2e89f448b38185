/*
 * Defines the ZEVTRANS table from its header's column list: its identity, the two columns a query
 * may filter on, no extra keywords, and the anchor that each query reads a container's transaction
 * samples through.
 */
#include "ZEVTRANSTable.h"

#include "agent/anchors/ZEVContainerTransactionAnchor.h"

ZEV_TRACE_UNIT("ZEVTRANS");

namespace {
// 892 is the row length, where the header's last column, rte_lt_to at 888, ends.
constexpr ZEVTableDescription::Identity zevtransIdentity{
    "@(#) AXO: ZEV.ZEVTRANS, version: 0138 on 09/19/01 08:53:27", 3, 892, 25, ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 2> zevtransFilters{{"CONT_NAME", "SUMMARY"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevtransExtraKeywords{};
} // namespace

ZEV_TABLE_DEFINE(zevtrans, ZEVTRANS, ZEVTRANS_COLUMNS, zevtransIdentity, zevtransFilters,
                 zevtransExtraKeywords)

// An empty container name and a summary of -1 (no SUMMARY predicate) match every sample.
ZEVResourceAnchor* zev_zevtrans_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVContainerTransactionAnchor(values.text(2), static_cast<int>(values.integer(3)));
}
