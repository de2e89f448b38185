/*
 * Defines ZEVMCDWL from contention-by-workload samples of type 76 into rows of 1456 bytes, ending
 * with ref_num. Nine filters give the anchor a process id, two class and method pairs, one
 * workload's type and two names, and a lock class, so both methods share one workload, unlike the
 * two of ZEVMCDCM.
 */
#include "ZEVMCDWLTable.h"

#include "agent/anchors/ZEVContentionByWorkloadResourceAnchor.h"

// Same trace unit as ZEVMCDCM and ZEVMCMW.
ZEV_TRACE_UNIT("DOV130");

namespace {
constexpr auto zevmcdwlIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVMCDWL, version: 0405 on 01/30/04 11:41:48", 76, 1456,
                                  20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0)
        .withTakeSampleName("TakeSample");
// Each filter reaches buildQueryAnchor at its position plus 2: PID is value 2, WORK_TYPE value 9
// read as an integer, and LOC_CLS value 10.
constexpr std::array<const char*, 9> zevmcdwlFilters{{"PID", "CLAS_NAME1", "MTD_NAME1", "CLAS_NAME2",
                                                       "MTD_NAME2", "WORK_NM1", "WORK_NM2", "WORK_TYPE",
                                                       "LOC_CLS"}};
// The workload columns sort under their own names; loc_class sorts by a key the sample lacks.
constexpr std::array<ZEVAgent::_KeywordTable, 13> zevmcdwlKeywords{{{"pid", 4, 0},
                                                                   {"clas_name1", 1306, 0},
                                                                   {"mtd_name1", 1308, 0},
                                                                   {"clas_name2", 1307, 0},
                                                                   {"mtd_name2", 1309, 0},
                                                                   {"wld_type", 1312, 0},
                                                                   {"wld_nm1", 1310, 0},
                                                                   {"wld_nm2", 1311, 0},
                                                                   {"loc_class", 1313, 0},
                                                                   {"num_loc", 1318, 0},
                                                                   {"avg_loc", 1317, 0},
                                                                   {"max_loc", 1316, 0},
                                                                   {"loc_time", 1317, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevmcdwl, ZEVMCDWL, ZEVMCDWL_COLUMNS, zevmcdwlIdentity, zevmcdwlFilters,
                          zevmcdwlKeywords)

// 0 and empty texts match any; the anchor matches the two class methods in either order.
ZEVResourceAnchor* zev_zevmcdwl_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // The anchor takes the workload first, names 7 and 8 then type 9, then both class and method
    // pairs from 3 to 6 and the lock class 10, so the values come out of filter order.
    return new ZEVContentionByWorkloadResourceAnchor(
        static_cast<unsigned>(values.integer(2)), values.text(7), values.text(8),
        static_cast<int>(values.integer(9)), values.text(3), values.text(4), values.text(5), values.text(6),
        values.text(10));
}
