#include "ZEVWHUSETable.h"

#include "ZEVHeapTables.h"

#include "agent/anchors/ZEVWorkloadHeapUsageSummaryResourceAnchor.h"

ZEV_TRACE_UNIT("ZEV47AGT");

namespace {
// Stored summaries only: an on-demand sample would start a heap collection per request,
// and PARMA's NEW_SAMP changes nothing.
constexpr auto zevwhuseIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVWHUSE, version: 0428 on 07/06/04 10:09:55", 57,
                                  1212, 6, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::AlwaysOne)
        .withAbsentInteger(0);
constexpr std::array<const char*, 5> zevwhuseFilters{
    {"CLAS_NAME", "PID", "WORK_TYPE", "WORK_NM1", "WORK_NM2"}};
// num_alloc sorts by the allocations (key 1001); a workload heap summary carries no object
// count (key 1003) to sort by.
constexpr std::array<ZEVAgent::_KeywordTable, 4> zevwhuseKeywords{
    {{"pid", 4, 0}, {"work_type", 700, 0}, {"num_alloc", 1001, 0}, {"rte_heap", 1001, 1}}};
}  // namespace

namespace zevwhuse {
void fullWorkloadName(ZEVTableRowContext& context) { ZEVHeapTables::putJoinedNames(context, 701, 702); }
}  // namespace zevwhuse

ZEV_TABLE_DEFINE_KEYWORDS(zevwhuse, ZEVWHUSE, ZEVWHUSE_COLUMNS, zevwhuseIdentity, zevwhuseFilters,
                          zevwhuseKeywords)

// Empty texts and numbers 0 match any; the texts are the whole filter values.
ZEVResourceAnchor* zev_zevwhuse_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVWorkloadHeapUsageSummaryResourceAnchor(
        values.text(2), static_cast<unsigned>(values.integer(3)), values.text(5), values.text(6),
        static_cast<int>(values.integer(4)));
}
