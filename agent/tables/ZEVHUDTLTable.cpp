/*
 * Sets up the ZEVHUDTL table: its description, its filters, its sort keywords and its one computed
 * column, plus the anchor that selects class heap details for a request. The identity names sample
 * type 58 and a 1492-byte row, and it shows absent integers as 0. Only the columns listed among
 * the keywords have a sort row. Filter values are read by position, so the eight filter names map
 * in order to values 2 through 9 in buildQueryAnchor.
 */
#include "ZEVHUDTLTable.h"

#include "agent/anchors/ZEVClassHeapUsageDetailResourceAnchor.h"

ZEV_TRACE_UNIT("ZEV48AGT");

namespace {
// PARMA's NEW_SAMP decides (0 without PARMA): a request may collect the details on demand.
constexpr auto zevhudtlIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVHUDTL, version: 0341 on 10/08/03 14:25:34", 58,
                                  1492, 20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
// This order fixes the positions buildQueryAnchor reads: CLAS_NAME is value 2, PID value 3, and so
// on through LINE_NUM at value 9.
constexpr std::array<const char*, 8> zevhudtlFilters{{"CLAS_NAME", "PID", "WORK_TYPE", "WORK_NM1",
                                                      "WORK_NM2", "ALOC_CLAS", "ALOC_METH",
                                                      "LINE_NUM"}};
// grow_time sorts by the raw milliseconds of key 1194.
constexpr std::array<ZEVAgent::_KeywordTable, 10> zevhudtlKeywords{{{"pid", 4, 0},
                                                                   {"work_type", 700, 0},
                                                                   {"num_obj", 1003, 0},
                                                                   {"tot_heap", 1008, 0},
                                                                   {"line_num", 1009, 0},
                                                                   {"num_lv_obj", 1190, 0},
                                                                   {"grow_rate", 1196, 0},
                                                                   {"grow_time", 1194, 0},
                                                                   {"avg_age", 1198, 0},
                                                                   {"oldest_age", 1199, 0}}};
}  // namespace

namespace zevhudtl {
// full_name holds the allocating class (key 1006) and the allocating method (key 1007), joined
// into one text by ZEVHeapTables.
void allocationSite(ZEVTableRowContext& context) { ZEVHeapTables::putJoinedNames(context, 1006, 1007); }
}  // namespace zevhudtl

ZEV_TABLE_DEFINE_KEYWORDS(zevhudtl, ZEVHUDTL, ZEVHUDTL_COLUMNS, zevhudtlIdentity, zevhudtlFilters,
                          zevhudtlKeywords)

// Empty texts and numbers 0 match any; the texts are the whole filter values.
ZEVResourceAnchor* zev_zevhudtl_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // The arguments follow the filter order: class name, PID, workload type, the two workload
    // names, allocating class, allocating method, then line number.
    return new ZEVClassHeapUsageDetailResourceAnchor(
        values.text(2), static_cast<unsigned>(values.integer(3)), static_cast<int>(values.integer(4)),
        values.text(5), values.text(6), values.text(7), values.text(8),
        static_cast<int>(values.integer(9)));
}
