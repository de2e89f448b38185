/*
 * Defines the ZEVWLDS2 table from workload summary samples. It sets the identity (sample type 31,
 * rows of 1180 bytes), the filters and the sort keywords. It also defines the computed per-count,
 * name and lock columns declared in its header, and the query anchor built from filter values.
 * Each computed function gets a row context whose sample supplies values by key; perCount also
 * reads c7 from the row being built.
 */
#include "ZEVWLDS2Table.h"

#include "agent/anchors/ZEVWorkloadSumAnchor.h"
#include "agent/records/ZEVSample.h"

ZEV_TRACE_UNIT("ZEVWLDS2");

namespace {
// The entry, entered and dump names are set to ZEVWKLDS and zevwklds rather than to the table's
// own id.
constexpr auto zevwlds2Identity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVWLDS2, version: 0405 on 01/30/04 11:41:48",
                                  31, 1180, 20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0)
        .withEntryName("ZEVWKLDS")
        .withEnteredName("ZEVWKLDS")
        .withDumpName("zevwklds");
constexpr std::array<const char*, 4> zevwlds2Filters{{"PID", "WORK_NM1", "WORK_NM2", "WORK_TYPE"}};
// The per-count columns sort by their delay category's own key, not by the quotient.
constexpr std::array<ZEVAgent::_KeywordTable, 47> zevwlds2Keywords{{
     {"pid", 4, 0},
     {"work_type", 700, 0},
     {"c3", 21, 0},
     {"c7", 703, 0},
     {"c9", 704, 0},
     {"c11", 705, 0},
     {"c12", 706, 0},
     {"c13", 707, 0},
     {"c15", 708, 0},
     {"c16", 709, 0},
     {"c18", 710, 0},
     {"c19", 711, 0},
     {"c21", 712, 0},
     {"c22", 713, 0},
     {"c24", 714, 0},
     {"c25", 715, 0},
     {"c27", 716, 0},
     {"c28", 717, 0},
     {"c30", 718, 0},
     {"c31", 719, 0},
     {"c33", 720, 0},
     {"c34", 721, 0},
     {"c36", 722, 0},
     {"c37", 723, 0},
     {"c39", 724, 0},
     {"c40", 725, 0},
     {"c45", 728, 0},
     {"c46", 729, 0},
     {"c48", 730, 0},
     {"c49", 731, 0},
     {"c10", 704, 2},
     {"c53", 732, 0},
     {"c54", 732, 2},
     {"c61", 734, 0},
     {"c62", 735, 0},
     {"c64", 733, 0},
     {"c65", 733, 2},
     {"c55", 736, 0},
     {"c56", 737, 0},
     {"c58", 738, 0},
     {"c59", 739, 0},
     {"c66", 740, 0},
     {"c67", 741, 0},
     {"c69", 742, 0},
     {"c70", 743, 0},
     {"c72", 1318, 0},
     {"c73", 1317, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevwlds2, ZEVWLDS2, ZEVWLDS2_COLUMNS, zevwlds2Identity, zevwlds2Filters,
                          zevwlds2Keywords)

template <int key>
void zevwlds2::perCount(ZEVTableRowContext& context) {
    const long long count = context.rowAs<zev_zevwlds2_data_t>().c7;
    const long long value = context.sample->getNumericData(key);
    // A -1 in either value marks no value and is passed on as -1. Otherwise a count of 4 and a
    // value of 10 give 10 / 4 = 2, and a count of 0 gives 0.
    if (count == -1 || value == -1)
        context.setInteger(-1);
    else
        context.setInteger(count > 0 ? value / count : 0);
}

void zevwlds2::c52(ZEVTableRowContext& context) {
    // Both names share the full width of 32 characters.
    context.setText(zev_zevwlds2_agent::createWorkloadName(context.sample->getStringData(701).data(),
                                                           context.sample->getStringData(702).data(),
                                                           32)
                        .data());
}

void zevwlds2::c72(ZEVTableRowContext& context) {
    const long long locks = context.sample->getNumericData(1318);
    // A count of zero, or a negative one such as -1, shows as 0.
    context.setInteger(locks > 0 ? locks : 0);
}

void zevwlds2::c73(ZEVTableRowContext& context) {
    const long long locks = context.sample->getNumericData(1318);
    // A lock time of 900 over 3 locks gives 300; no division happens unless locks is above 0.
    context.setInteger(locks > 0 ? context.sample->getNumericData(1317) / locks : 0);
}

// Zeroes and empty names match every workload; the anchor does not compare the process id,
// so a PID narrows the rows through the framework's filter.
ZEVResourceAnchor* zev_zevwlds2_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVWorkloadSumAnchor(static_cast<unsigned>(values.integer(2)), values.text(3),
                                    values.text(4), static_cast<int>(values.integer(5)));
}
