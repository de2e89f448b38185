#include "ZEVWHUBMTable.h"

#include "agent/anchors/ZEVWorkloadHeapAllocByMethodResourceAnchor.h"
#include "agent/records/ZEVSample.h"

#include <cstdio>

ZEV_TRACE_UNIT("ZEVWHUBM");

namespace {
// Stored samples only: an on-demand sample would start a heap collection per request, and
// PARMA's NEW_SAMP changes nothing.
constexpr auto zevwhubmIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVWHUBM, version: 0001 on 01/01/04 00:00:00", 63,
                                  1472, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::AlwaysOne)
        .withAbsentInteger(0);
constexpr std::array<const char*, 8> zevwhubmFilters{{"CLAS_NAME", "PID", "WORK_TYPE", "WORK_NM1",
                                                      "WORK_NM2", "ALOC_CLAS", "ALOC_METH",
                                                      "LINE_NUM"}};
// num_obj sorts by key 1003, which these samples do not carry: every row sorts alike.
constexpr std::array<ZEVAgent::_KeywordTable, 5> zevwhubmKeywords{{{"pid", 4, 0},
                                                                  {"work_type", 700, 0},
                                                                  {"num_obj", 1003, 0},
                                                                  {"rte_heap", 1001, 1},
                                                                  {"line_num", 1009, 0}}};
}  // namespace

namespace zevwhubm {
// Class and method shortened to leave room for ",<line>" within 32 characters.
void allocationSite(ZEVTableRowContext& context) {
    char line[16];
    const int length = std::snprintf(line, sizeof line, "%i",
                                     ZEVTableColumn::low32(context.sample->getNumericData(1009)));
    RWCString allocClass = context.sample->getStringData(1006);
    RWCString allocMethod = context.sample->getStringData(1007);
    RWCString name =
        ZEVTableSampling::createWorkloadName(allocClass.data(), allocMethod.data(), 31 - length);
    name.append(",");
    name.append(line);
    context.setText(name.data());
}
}  // namespace zevwhubm

ZEV_TABLE_DEFINE_KEYWORDS(zevwhubm, ZEVWHUBM, ZEVWHUBM_COLUMNS, zevwhubmIdentity, zevwhubmFilters,
                          zevwhubmKeywords)

// Empty texts and numbers 0 match any; the texts are the whole filter values.
ZEVResourceAnchor* zev_zevwhubm_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVWorkloadHeapAllocByMethodResourceAnchor(
        values.text(2), static_cast<unsigned>(values.integer(3)), values.text(5), values.text(6),
        static_cast<int>(values.integer(4)), values.text(7), values.text(8),
        static_cast<int>(values.integer(9)));
}
