/*
 * Defines ZEVMCCMS from lock access summary samples of type 78 into rows of 936 bytes, where
 * full_name, the last column, ends. Its query anchor selects by process id, class and method from
 * the filter values, and full_name is computed for each row.
 */
#include "ZEVMCCMSTable.h"

#include "agent/anchors/ZEVMonitorAccessByMethodSummeryResourceAnchor.h"
#include "agent/records/ZEVSample.h"

// Trace entries of this table use unit ZEV53AGT, unlike the DOV130 of the other lock tables.
ZEV_TRACE_UNIT("ZEV53AGT");

namespace {
// The same two options the other lock-analysis identities set.
constexpr auto zevmccmsIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVMCCMS, version: 0409 on 02/23/04 14:29:07", 78, 936,
                                  20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0)
        .withTakeSampleName("TakeSample");
// buildQueryAnchor reads each filter at its position here plus 2, PID as value 2, so reordering
// these shifts its arguments.
constexpr std::array<const char*, 3> zevmccmsFilters{{"PID", "CLAS_NAME", "MTD_NAME"}};
// avg_loc sorts by the total time; num_wld sorts by a key no column shows.
constexpr std::array<ZEVAgent::_KeywordTable, 8> zevmccmsKeywords{{{"pid", 4, 0},
                                                                   {"clas_name", 1313, 0},
                                                                   {"mtd_name", 1314, 0},
                                                                   {"num_loc", 1318, 0},
                                                                   {"avg_loc", 1317, 0},
                                                                   {"max_loc", 1316, 0},
                                                                   {"num_wld", 1319, 0},
                                                                   {"loc_time", 1317, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevmccms, ZEVMCCMS, ZEVMCCMS_COLUMNS, zevmccmsIdentity, zevmccmsFilters,
                          zevmccmsKeywords)

// From the whole names of the sample, not the cut columns.
void zevmccms::full_name(ZEVTableRowContext& context) {
    // The temporary name lives until the end of this statement, so its data stays valid while
    // setText reads it.
    context.setText(ZEVTableSampling::createWorkloadName(context.sample->getStringData(1313).data(),
                                                         context.sample->getStringData(1314).data(), 32)
                        .data());
}

// A process id of 0 and empty names match any.
ZEVResourceAnchor* zev_zevmccms_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVMonitorAccessByMethodSummeryResourceAnchor(static_cast<unsigned>(values.integer(2)),
                                                             values.text(3), values.text(4));
}
