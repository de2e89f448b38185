#include "ZEVAPPTable.h"

#include "agent/anchors/ZEVApplicationAnchor.h"

ZEV_TRACE_UNIT("ZEVAPP");

namespace {
constexpr ZEVTableDescription::Identity zevappIdentity{
    "@(#) AXO: ZEV.ZEVAPP, version: 0138 on 09/19/01 08:53:20", 8, 924, 25, ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 3> zevappFilters{{"VHOST_NAME", "APPL_NAME", "SUMMARY"}};
// The serving instrumentation level has no column, yet a request may sort on it.
constexpr std::array<ZEVAgent::_KeywordTable, 1> zevappExtraKeywords{{{"serve_il", 57, 0}}};
} // namespace

ZEV_TABLE_DEFINE(zevapp, ZEVAPP, ZEVAPP_COLUMNS, zevappIdentity, zevappFilters, zevappExtraKeywords)

// Empty names and a summary of -1 (no SUMMARY predicate) match every application.
ZEVResourceAnchor* zev_zevapp_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVApplicationAnchor(values.text(2), values.text(3), static_cast<int>(values.integer(4)));
}
