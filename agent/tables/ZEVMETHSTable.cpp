#include "ZEVMETHSTable.h"

#include "agent/anchors/ZEVMethodSummaryAnchor.h"

ZEV_TRACE_UNIT("ZEV28AGT");

namespace {
// Always the latest summaries, and a fresh poll may be taken first: a history request and
// PARMA's NEW_SAMP change neither.
constexpr auto zevmethsIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVMETHS, version: 0214 on 04/05/02 10:23:38", 37,
                                  1128, 6, ZEVTableDescription::SortOnKey}
        .withSamples(ZEVTableDescription::AlwaysCurrent)
        .withNewSample(ZEVTableDescription::AlwaysZero)
        .withAbsentInteger(0);
// No PID row: a summary has no process, so a PID predicate only meets the rows' 0.
constexpr std::array<const char*, 2> zevmethsFilters{{"CLAS_NAME", "METH_NAME"}};
// pid sorts on key 4, which a summary does not carry; heap_evnt counts the heap allocation
// events of key 308, as in the thread table.
constexpr std::array<ZEVAgent::_KeywordTable, 15> zevmethsKeywords{{{"pid", 4, 0},
                                                                   {"cont_evnt", 304, 0},
                                                                   {"monc_time", 305, 0},
                                                                   {"wait_evnt", 306, 0},
                                                                   {"wait_time", 307, 0},
                                                                   {"heap_evnt", 308, 0},
                                                                   {"heap_byte", 309, 0},
                                                                   {"cpu_pct", 321, 2},
                                                                   {"cpui_pct", 322, 2},
                                                                   {"monc_pct", 305, 2},
                                                                   {"wait_pct", 307, 2},
                                                                   {"rte_heap", 308, 1},
                                                                   {"num_csamp", 310, 0},
                                                                   {"num_dbusy", 321, 0},
                                                                   {"num_ibusy", 322, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevmeths, ZEVMETHS, ZEVMETHS_COLUMNS, zevmethsIdentity,
                          zevmethsFilters, zevmethsKeywords)

// Empty names match any; no signature is asked for, so a method is found whatever its
// signature. The names are compared whole, not cut to the columns' width.
ZEVResourceAnchor* zev_zevmeths_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVMethodSummaryAnchor(values.text(2), values.text(3), nullptr);
}
