/*
 * Defines the ZEVEJBMTD table, builds its query anchor from the container, bean and method
 * filters, and fills the computed full_name column by joining the bean and method names read
 * straight from the row's sample.
 */
#include "ZEVEJBMTDTable.h"

#include "agent/anchors/ZEVEJBMethodAnchor.h"
#include "agent/records/ZEVSample.h"

ZEV_TRACE_UNIT("ZEVEJBMTD");

namespace {
constexpr ZEVTableDescription::Identity zevejbmtdIdentity{
    "@(#) AXO: ZEV.ZEVEJBMTD, version: 0138 on 09/19/01 08:53:25", 6, 1152, 25,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 3> zevejbmtdFilters{{"CONT_NAME", "BEAN_NAME", "MTHD_NAME"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevejbmtdExtraKeywords{};
const int BeanNameKey = 7;
const int MethodNameKey = 11;
}  // namespace

ZEV_TABLE_DEFINE(zevejbmtd, ZEVEJBMTD, ZEVEJBMTD_COLUMNS, zevejbmtdIdentity, zevejbmtdFilters,
                 zevejbmtdExtraKeywords)

// The whole names (not cut to the columns); an empty one matches any.
ZEVResourceAnchor* zev_zevejbmtd_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVEJBMethodAnchor(values.text(2), values.text(3), values.text(4));
}

void zevejbmtd::full_name(ZEVTableRowContext& context) {
    // Keys 7 and 11 are the ones the bean_name and mthd_name columns read, but the whole strings
    // are taken, so a long bean name can push the method part past the 128-byte full_name column.
    RWCString name = context.sample->getStringData(BeanNameKey);
    name.append(".");
    name.append(context.sample->getStringData(MethodNameKey));
    context.setText(name.data());
}
