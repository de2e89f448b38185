#include "ZEVHUSUMTable.h"

#include "ZEVHeapTables.h"

#include "agent/anchors/ZEVClassHeapUsageSummaryResourceAnchor.h"

ZEV_TRACE_UNIT("ZEV46AGT");

namespace {
// Stored summaries only: an on-demand sample would start a heap collection per request,
// and PARMA's NEW_SAMP changes nothing.
constexpr auto zevhusumIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVHUSUM, version: 0346 on 11/11/03 08:10:02", 56,
                                  860, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::AlwaysOne)
        .withAbsentInteger(0);
constexpr std::array<const char*, 2> zevhusumFilters{{"CLAS_NAME", "PID"}};
// grow_time sorts by the raw milliseconds of key 1194.
constexpr std::array<ZEVAgent::_KeywordTable, 10> zevhusumKeywords{{{"pid", 4, 0},
                                                                   {"num_obj", 1003, 0},
                                                                   {"num_alloc", 1001, 0},
                                                                   {"num_free", 1002, 0},
                                                                   {"rte_heap", 1001, 1},
                                                                   {"rte_free", 1002, 1},
                                                                   {"num_lv_obj", 1190, 0},
                                                                   {"grow_rate", 1196, 0},
                                                                   {"grow_time", 1194, 0},
                                                                   {"tot_heap", 1008, 0}}};

// The heap collection level (key 674) under which the collector analysed the heap.
bool analysedFully(const ZEVSample& sample) {
    return ZEVTableColumn::low32(sample.getNumericData(674)) >= 3;
}
// `below` under level 3 (the sample's key is not read), else what `read` gives.
template <class Read>
void fromFullAnalysis(ZEVTableRowContext& context, long long below, Read read) {
    context.setInteger(analysedFully(*context.sample) ? read(*context.sample) : below);
}
}  // namespace

namespace zevhusum {
void objects(ZEVTableRowContext& context) {
    fromFullAnalysis(context, -1, [](const ZEVSample& s) { return s.getNumericData(1003); });
}
void liveObjects(ZEVTableRowContext& context) {
    fromFullAnalysis(context, -1, [](const ZEVSample& s) { return s.getNumericData(1190); });
}
void frees(ZEVTableRowContext& context) {
    fromFullAnalysis(context, -1, [](const ZEVSample& s) { return s.getNumericData(1002); });
}
void freeRate(ZEVTableRowContext& context) {
    fromFullAnalysis(context, 0, [](const ZEVSample& s) { return s.getRate(1002); });
}
void growthRate(ZEVTableRowContext& context) {
    fromFullAnalysis(context, -1, [](const ZEVSample& s) { return s.getNumericData(1196); });
}
void growthTime(ZEVTableRowContext& context) {
    fromFullAnalysis(context, -1, [](const ZEVSample& s) {
        return ZEVHeapTables::growTime(s.getNumericData(1194));
    });
}
}  // namespace zevhusum

ZEV_TABLE_DEFINE_KEYWORDS(zevhusum, ZEVHUSUM, ZEVHUSUM_COLUMNS, zevhusumIdentity, zevhusumFilters,
                          zevhusumKeywords)

// An empty class name and a process id of 0 match any.
ZEVResourceAnchor* zev_zevhusum_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVClassHeapUsageSummaryResourceAnchor(values.text(2),
                                                      static_cast<unsigned>(values.integer(3)));
}
