#include "ZEVIFWSMTable.h"

#include "agent/anchors/ZEVInflightSummaryAnchor.h"
#include "agent/records/ZEVSample.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"


ZEV_TRACE_UNIT("ZEV57AGT");

namespace {
constexpr auto zevifwsmIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVIFWSM, version: 0407 on 02/12/04 07:27:02", 64,
                                  1980, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::AlwaysZero)
        .withAbsentInteger(0);
constexpr std::array<const char*, 6> zevifwsmFilters{{"I6", "I7", "I8", "I9", "I13", "I10"}};
// i18 sorts by the interval's CPU time and i14 by the start time as a number; the percent
// columns, i5, i63 and i64 have no row, and i66/i67 name a category the sample lacks.
constexpr std::array<ZEVAgent::_KeywordTable, 46> zevifwsmKeywords{{
    {"i6", 4, 0},      {"i7", 700, 0},   {"i13", 1153, 0}, {"i20", 1158, 0}, {"i14", 1154, 0},
    {"i15", 1155, 0},  {"i16", 1157, 0}, {"i17", 1156, 0}, {"i18", 1156, 0}, {"i22", 1160, 0},
    {"i23", 1161, 0},  {"i24", 706, 0},  {"i25", 707, 0},  {"i27", 708, 0},  {"i28", 709, 0},
    {"i30", 710, 0},   {"i31", 711, 0},  {"i33", 712, 0},  {"i34", 713, 0},  {"i36", 714, 0},
    {"i37", 715, 0},   {"i39", 716, 0},  {"i40", 717, 0},  {"i42", 718, 0},  {"i43", 719, 0},
    {"i45", 720, 0},   {"i46", 721, 0},  {"i48", 722, 0},  {"i49", 723, 0},  {"i51", 724, 0},
    {"i52", 725, 0},   {"i54", 726, 0},  {"i55", 727, 0},  {"i57", 728, 0},  {"i58", 729, 0},
    {"i60", 730, 0},   {"i61", 731, 0},  {"i66", 738, 0},  {"i67", 739, 0},  {"i69", 734, 0},
    {"i70", 735, 0},   {"i72", 1322, 0}, {"i79", 740, 0},  {"i80", 741, 0},  {"i82", 742, 0},
    {"i83", 743, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevifwsm, ZEVIFWSM, ZEVIFWSM_COLUMNS, zevifwsmIdentity, zevifwsmFilters,
                          zevifwsmKeywords)

// A 0 or an empty value (a column without an equality, or text that is no number) matches
// any request; the work id is the filter's 32-bit number widened with its sign.
ZEVResourceAnchor* zev_zevifwsm_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVInflightSummaryAnchor(static_cast<unsigned>(values.integer(2)), values.text(4),
                                        values.text(5), values.text(7), values.integer(6),
                                        static_cast<int>(values.integer(3)));
}

void zevifwsm::i18(ZEVTableRowContext& context) {
    const zev_zevifwsm_data_t& row = context.rowAs<zev_zevifwsm_data_t>();
    context.setInteger(
        zevinflight::summaryCpuPercent(row.i5, row.i15, row.i17, ZEVAppServerSample::getNumProcessors()));
}
