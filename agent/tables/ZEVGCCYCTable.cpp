#include "ZEVGCCYCTable.h"

#include "agent/anchors/ZEVGCDetailAnchor.h"
#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVGCDetailHistory.h"

ZEV_TRACE_UNIT("ZEVGCCYC");

namespace {
constexpr auto zevgccycIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVGCCYC, version: 0321 on 05/22/03 12:15:38", 54,
                                  628, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::OneUnlessSituation)
        .withAbsentInteger(0)
        .withHistoryFilter(&zevgcdetail::ascendingHistory<1076>);
constexpr std::array<const char*, 3> zevgccycFilters{{"PID", "AF_NO", "GC_NO"}};
// Every row sorts by value. time_comp is key 1063 here and phan_refs, final_refs are 1085,
// 1084, as the collector numbers them; the time stamp and the two computed columns have no row.
constexpr std::array<ZEVAgent::_KeywordTable, 18> zevgccycKeywords{{{"pid", 4, 0},
                                                                    {"af_no", 1061, 0},
                                                                    {"gc_no", 1076, 0},
                                                                    {"byte_freed", 1071, 0},
                                                                    {"heap_freep", 1072, 0},
                                                                    {"heap_avail", 1077, 0},
                                                                    {"heap_total", 1078, 0},
                                                                    {"time_comp", 1063, 0},
                                                                    {"time_mark", 1079, 0},
                                                                    {"time_sweep", 1080, 0},
                                                                    {"time_cpat", 1081, 0},
                                                                    {"soft_refs", 1082, 0},
                                                                    {"weak_refs", 1083, 0},
                                                                    {"phan_refs", 1085, 0},
                                                                    {"final_refs", 1084, 0},
                                                                    {"objs_moved", 1074, 0},
                                                                    {"byte_moved", 1086, 0},
                                                                    {"cm_reason", 1087, 0}}};

constexpr int GCTimeKey = 1088;
constexpr int HeapAvailableKey = 1077;
constexpr int HeapTotalKey = 1078;
constexpr int BytesFreedKey = 1071;

// A key as its column keeps it: the low 32 bits.
int stored(const ZEVTableRowContext& context, int key) {
    return ZEVTableColumn::low32(context.sample->getNumericData(key));
}
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevgccyc, ZEVGCCYC, ZEVGCCYC_COLUMNS, zevgccycIdentity, zevgccycFilters,
                          zevgccycKeywords)

// A process id, allocation-failure or cycle number of 0 (no equality on PID, AF_NO or
// GC_NO) matches every one.
ZEVResourceAnchor* zev_zevgccyc_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVGCDetailAnchor(static_cast<unsigned>(values.integer(2)),
                                 static_cast<unsigned>(values.integer(3)),
                                 static_cast<unsigned>(values.integer(4)));
}

// The differences run in 64 bits and keep their low 32, the 32-bit two's-complement result.
int zevgccyc::bytesFree(int heapAvail, int byteFreed) {
    return ZEVTableColumn::low32(static_cast<long long>(heapAvail) - byteFreed);
}

int zevgccyc::bytesUsed(int heapTotal, int heapAvail) {
    return ZEVTableColumn::low32(static_cast<long long>(heapTotal) - heapAvail);
}

void zevgccyc::gc_time(ZEVTableRowContext& context) {
    const long long milliseconds = context.sample->getNumericData(GCTimeKey);
    if (milliseconds == 0)
        context.setText("0000000000000000");
    else
        context.setJavaTimeStamp(milliseconds);
}

// heap_avail and heap_total stand after these columns, so they are read from the keys the
// same way their columns store them.
void zevgccyc::byte_free(ZEVTableRowContext& context) {
    context.setInteger(bytesFree(stored(context, HeapAvailableKey), stored(context, BytesFreedKey)));
}

void zevgccyc::byte_used(ZEVTableRowContext& context) {
    context.setInteger(bytesUsed(stored(context, HeapTotalKey), stored(context, HeapAvailableKey)));
}
