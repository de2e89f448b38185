#include "ZEVCONTNTable.h"

#include "agent/anchors/ZEVContentionAnchor.h"

ZEV_TRACE_UNIT("ZEV10AGT");

namespace {
constexpr auto zevcontnIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVCONTN, version: 0138 on 09/19/01 08:53:22", 12,
                                  1228, 25, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
// MCLAS_NAME and METH_SIGN narrow no query: the framework checks them on each row.
constexpr std::array<const char*, 4> zevcontnFilters{{"PID", "THREAD_ID", "CLAS_NAME", "METH_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevcontnExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zevcontn, ZEVCONTN, ZEVCONTN_COLUMNS, zevcontnIdentity, zevcontnFilters,
                 zevcontnExtraKeywords)

// Process and thread id 0 and empty names match any; neither signature nor monitor class
// is asked for, so every monitor a method contended for answers. The names are compared
// whole, not cut to the columns' width.
ZEVResourceAnchor* zev_zevcontn_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVContentionAnchor(static_cast<unsigned>(values.integer(2)),
                                   static_cast<unsigned>(values.integer(3)), values.text(4),
                                   values.text(5), nullptr, nullptr);
}
