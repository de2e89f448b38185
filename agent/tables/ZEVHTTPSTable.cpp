#include "ZEVHTTPSTable.h"

#include "agent/anchors/ZEVHTTPAnchor.h"

ZEV_TRACE_UNIT("ZEVHTTPS");

namespace {
constexpr ZEVTableDescription::Identity zevhttpsIdentity{
    "@(#) AXO: ZEV.ZEVHTTPS, version: 0419 on 05/06/04 00:00:00", 33, 1248, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 1> zevhttpsFilters{{"SESS_ID"}};
// int_time sorts by the sample's interval (key 21); the texts, the times and row_num do not sort.
constexpr std::array<ZEVAgent::_KeywordTable, 7> zevhttpsKeywords{{{"pid", 4, 0},
                                                                  {"int_time", 21, 0},
                                                                  {"work_type", 700, 0},
                                                                  {"num_obj", 773, 0},
                                                                  {"max_inact", 776, 0},
                                                                  {"obj_tot_sz", 778, 0},
                                                                  {"num_obj_ns", 779, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevhttps, ZEVHTTPS, ZEVHTTPS_COLUMNS, zevhttpsIdentity, zevhttpsFilters,
                          zevhttpsKeywords)

// The whole SESS_ID value, however long, selects the session (empty: every session); the
// web application is never narrowed.
ZEVResourceAnchor* zev_zevhttps_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVHTTPAnchor(values.text(2), "");
}
