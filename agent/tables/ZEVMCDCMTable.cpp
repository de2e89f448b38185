/*
 * Defines ZEVMCDCM from contention-by-method samples of type 77 into rows of 1460 bytes, ending
 * with ref_num. Ten filters give the anchor a process id, class, method, two workloads with their
 * types and names, and a lock class; the sort keywords name the workload columns differently from
 * the header's columns.
 */
#include "ZEVMCDCMTable.h"

#include "agent/anchors/ZEVContentionByMethodResourceAnchor.h"

// Same trace unit as ZEVMCDWL and ZEVMCMW.
ZEV_TRACE_UNIT("DOV130");

namespace {
constexpr auto zevmcdcmIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVMCDCM, version: 0405 on 01/30/04 11:41:48", 77, 1460,
                                  20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0)
        .withTakeSampleName("TakeSample");
// Each filter reaches buildQueryAnchor at its position plus 2: PID is value 2 and LOC_CLS value
// 11, while WORK_TYPE and WLD_TYPE2 are read as integers.
constexpr std::array<const char*, 10> zevmcdcmFilters{{"PID", "CLAS_NAME", "MTD_NAME", "WORK_NM1",
                                                        "WORK_NM2", "WORK_TYPE", "WLD_NM21", "WLD_NM22",
                                                        "WLD_TYPE2", "LOC_CLS"}};
// The first workload's type sorts as wld_type1; loc_class sorts by a key the sample lacks.
constexpr std::array<ZEVAgent::_KeywordTable, 14> zevmcdcmKeywords{{{"pid", 4, 0},
                                                                   {"clas_name", 1313, 0},
                                                                   {"mtd_name", 1314, 0},
                                                                   {"wld_type1", 1304, 0},
                                                                   {"wld_nm11", 1300, 0},
                                                                   {"wld_nm12", 1302, 0},
                                                                   {"wld_type2", 1305, 0},
                                                                   {"wld_nm21", 1301, 0},
                                                                   {"wld_nm22", 1303, 0},
                                                                   {"loc_class", 1313, 0},
                                                                   {"num_loc", 1318, 0},
                                                                   {"avg_loc", 1317, 0},
                                                                   {"max_loc", 1316, 0},
                                                                   {"loc_time", 1317, 0}}};
}  // namespace

// wld_nm11 and wld_nm12 sort by keys 1300 and 1302, the values the work_nm1 and work_nm2 columns
// show.
ZEV_TABLE_DEFINE_KEYWORDS(zevmcdcm, ZEVMCDCM, ZEVMCDCM_COLUMNS, zevmcdcmIdentity, zevmcdcmFilters,
                          zevmcdcmKeywords)

// 0 and empty texts match any; the anchor matches the two workloads in either order.
ZEVResourceAnchor* zev_zevmcdcm_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // The anchor takes each workload as its type and then its two names, so the values come out of
    // filter order: 7, 5, 6, then 10, 8, 9.
    return new ZEVContentionByMethodResourceAnchor(
        static_cast<unsigned>(values.integer(2)), values.text(3), values.text(4),
        static_cast<int>(values.integer(7)), values.text(5), values.text(6),
        static_cast<int>(values.integer(10)), values.text(8), values.text(9), values.text(11));
}
