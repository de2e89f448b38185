#include "ZEVMCMWTable.h"

#include "agent/anchors/ZEVMonitorAccessByMethodNWorkloadResourceAnchor.h"

ZEV_TRACE_UNIT("DOV130");

namespace {
// The traces, the row dump and the component-trace entry know the table as ZEVMCCMW.
constexpr auto zevmcmwIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVMCMW, version: 0405 on 01/30/04 11:41:47", 79, 1200,
                                  20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0)
        .withEntryName("ZEVMCCMW")
        .withEnteredName("ZEVMCCMW")
        .withDumpName("zevmccmw")
        .withTakeSampleName("TakeSample");
constexpr std::array<const char*, 7> zevmcmwFilters{
    {"PID", "CLAS_NAME", "MTD_NAME", "WORK_NM1", "WORK_NM2", "WORK_TYPE", "LOC_CLS"}};
// The workload columns sort under their own names; loc_class sorts by a key the sample lacks.
constexpr std::array<ZEVAgent::_KeywordTable, 11> zevmcmwKeywords{{{"pid", 4, 0},
                                                                  {"clas_name", 1313, 0},
                                                                  {"mtd_name", 1314, 0},
                                                                  {"wld_type", 1312, 0},
                                                                  {"wld_nm1", 1310, 0},
                                                                  {"wld_nm2", 1311, 0},
                                                                  {"loc_class", 1313, 0},
                                                                  {"num_loc", 1318, 0},
                                                                  {"avg_loc", 1317, 0},
                                                                  {"max_loc", 1316, 0},
                                                                  {"loc_time", 1317, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevmcmw, ZEVMCMW, ZEVMCMW_COLUMNS, zevmcmwIdentity, zevmcmwFilters,
                          zevmcmwKeywords)

// A process id and workload type of 0 and empty names match any.
ZEVResourceAnchor* zev_zevmcmw_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVMonitorAccessByMethodNWorkloadResourceAnchor(
        static_cast<unsigned>(values.integer(2)), values.text(5), values.text(6),
        static_cast<int>(values.integer(7)), values.text(3), values.text(4), values.text(8));
}
