/*
 * Defines the ZEVSERVLT table from its identity, filter names and an empty extra-keyword list. It
 * adds the query anchor built from the filter values and the load_time column computed from sample
 * key 264.
 */
#include "ZEVSERVLTTable.h"

#include "agent/anchors/ZEVServletAnchor.h"
#include "agent/records/ZEVSample.h"

ZEV_TRACE_UNIT("ZEVSERVLT");

namespace {
constexpr ZEVTableDescription::Identity zevservltIdentity{
    "@(#) AXO: ZEV.ZEVSERVLT, version: 0138 on 09/19/01 08:53:26", 9, 1184, 25,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 5> zevservltFilters{
    {"VHOST_NAME", "APPL_NAME", "SVLT_NAME", "JSPP_NAME", "SVLT_TYPE"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevservltExtraKeywords{};
const int LoadTimeKey = 264;
}  // namespace

ZEV_TABLE_DEFINE(zevservlt, ZEVSERVLT, ZEVSERVLT_COLUMNS, zevservltIdentity, zevservltFilters,
                 zevservltExtraKeywords)

// Empty names and a servlet type of -1 (no SVLT_TYPE predicate) match every servlet.
ZEVResourceAnchor* zev_zevservlt_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // Places 2 to 6 follow the order of zevservltFilters: virtual host, application, servlet, JSP
    // page, then servlet type.
    return new ZEVServletAnchor(values.text(2), values.text(3), values.text(4), values.text(5),
                                static_cast<int>(values.integer(6)));
}

// Reads the key from the sample, not from the row, and hands the milliseconds to the stamp setter.
void zevservlt::load_time(ZEVTableRowContext& context) {
    context.setJavaTimeStamp(context.sample->getNumericData(LoadTimeKey));
}
