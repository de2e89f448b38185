/*
 * Defines the ZEVWKLDD table from workload detail samples. It sets the identity (sample type 32,
 * rows of 1244 bytes), the filter column names, the sort keywords, two computed columns and the
 * query anchor. pct_time and delay_name are called for each row with a ZEVTableRowContext whose
 * sample supplies values by key. buildQueryAnchor turns a request's filter values into a
 * ZEVWorkloadDetailAnchor.
 */
#include "ZEVWKLDDTable.h"

#include "agent/anchors/ZEVWorkloadDetailAnchor.h"
#include "agent/samples/workload/ZEVWorkloadDetailSample.h"

#include <cstring>
#include <string>

ZEV_TRACE_UNIT("ZEVWKLDD");

namespace {
// 1244 is where avg_alloc, the last column, ends: offset 1240 plus its 4 bytes.
constexpr auto zevwklddIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVWKLDD, version: 0335 on 08/28/03 14:34:36",
                                  32, 1244, 20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0);
constexpr std::array<const char*, 7> zevwklddFilters{
    {"PID", "WORK_NM1", "WORK_NM2", "DELAY_NM1", "DELAY_NM2", "WORK_TYPE", "DELAY_TYPE"}};
// "tot_time" names total_time's key and "pct_time" sorts by the average's percent; total_time,
// avg_time, num_alloc and avg_alloc have no row.
constexpr std::array<ZEVAgent::_KeywordTable, 16> zevwklddKeywords{{{"pid", 4, 0},
                                                                    {"int_time", 21, 0},
                                                                    {"work_type", 700, 0},
                                                                    {"delay_type", 750, 0},
                                                                    {"num_occur", 753, 0},
                                                                    {"tot_time", 754, 0},
                                                                    {"max_time", 755, 0},
                                                                    {"pct_time", 754, 2},
                                                                    {"cpu_time", 756, 0},
                                                                    {"cpu_samp", 757, 0},
                                                                    {"cpu_samp_a", 758, 0},
                                                                    {"cpu_pct_a", 758, 2},
                                                                    {"cpu_samp_c", 759, 0},
                                                                    {"cpu_pct_c", 759, 2},
                                                                    {"cpu_samp_w", 760, 0},
                                                                    {"cpu_pct_w", 760, 2}}};
// The longest delay_name: the text, its comma and the names' share.
constexpr int DelayNameWidth = 32;
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevwkldd, ZEVWKLDD, ZEVWKLDD_COLUMNS, zevwklddIdentity, zevwklddFilters,
                          zevwklddKeywords)

void zevwkldd::pct_time(ZEVTableRowContext& context) {
    // total_time is taken from the row under construction (key 754 in the column list) rather than
    // read from the sample again.
    const long long total = context.rowAs<zev_zevwkldd_data_t>().total_time;
    const long long workload = context.sample->getNumericData(761);
    // The result is per mille: a total of 250 in a workload time of 1000 gives 250 * 1000 / 1000 =
    // 250. A total of 0 gives 0 even when key 761 has no value.
    if (total == 0)
        context.setInteger(0);
    else if (total > 0 && workload > 0)
        context.setInteger(total * 1000 / workload);
    else
        context.setInteger(-1);
}

void zevwkldd::delay_name(ZEVTableRowContext& context) {
    const int type = context.rowAs<zev_zevwkldd_data_t>().delay_type;
    // A type outside 1 to NumDelayTextShort gets an empty text, which leaves only the comma and
    // the names.
    const char* text = type >= 1 && type <= ZEVWorkloadDetailSample::NumDelayTextShort
                           ? ZEVWorkloadDetailSample::DelayTextShort[type - 1]
                           : "";
    // The names get the width that the text and its comma leave: a 4-character text leaves 32 - 1
    // - 4 = 27.
    const int width = DelayNameWidth - 1 - static_cast<int>(std::strlen(text));
    const std::string name =
        std::string(text) + "," +
        ZEVTableSampling::createWorkloadName(context.sample->getStringData(751).data(),
                                             context.sample->getStringData(752).data(), width)
            .data();
    context.setText(name.c_str());
}

// Zeroes and empty names match every delay; the anchor does not compare the process id, so
// a PID narrows the rows through the framework's filter.
ZEVResourceAnchor* zev_zevwkldd_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // Filter values are read by positions 2 to 8 and cast to the integer types the anchor takes.
    return new ZEVWorkloadDetailAnchor(
        static_cast<unsigned>(values.integer(2)), values.text(3), values.text(4), values.text(5),
        values.text(6), static_cast<int>(values.integer(7)), static_cast<int>(values.integer(8)));
}
