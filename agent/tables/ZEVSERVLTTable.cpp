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
ZEVResourceAnchor* zev_zevservlt_agent::buildQueryAnchor(const RWCString* values,
                                                         const zev_zevservlt_data_t* row) {
    return new ZEVServletAnchor(values[2].data(), values[3].data(), values[4].data(),
                                values[5].data(), row->svlt_type);
}

void zevservlt::load_time(ZEVTableRowContext& context) {
    context.setJavaTimeStamp(context.sample->getNumericData(LoadTimeKey));
}
