/*
 * Defines the ZEVGCAFB allocation-failure table. Its identity adds a new-sample rule, 0 for an
 * absent integer and a zevgcdetail history filter on key 1061 (af_no), alongside PID and AF_NO
 * filters and a full keyword table. The file also builds the query anchor and three computed
 * totals. Each total's callback reads integer fields of the row being built and passes them to a
 * helper that sums in 64 bits.
 */
#include "ZEVGCAFBTable.h"

#include "agent/anchors/ZEVAFDetailAnchor.h"
#include "agent/tables/ZEVGCDetailHistory.h"

ZEV_TRACE_UNIT("ZEVGCAFB");

namespace {
constexpr auto zevgcafbIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVGCAFB, version: 0321 on 05/22/03 12:15:38", 53,
                                  636, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::OneUnlessSituation)
        .withAbsentInteger(0)
        .withHistoryFilter(&zevgcdetail::ascendingHistory<1061>);
constexpr std::array<const char*, 2> zevgcafbFilters{{"PID", "AF_NO"}};
// Every row sorts by value; time_int and time_comp are keys 1063 and 1075, and the text and
// the three totals have no row.
constexpr std::array<ZEVAgent::_KeywordTable, 15> zevgcafbKeywords{{{"pid", 4, 0},
                                                                    {"af_no", 1061, 0},
                                                                    {"bytes_need", 1062, 0},
                                                                    {"time_int", 1063, 0},
                                                                    {"out_of_mem", 1065, 0},
                                                                    {"main_avail", 1066, 0},
                                                                    {"main_total", 1067, 0},
                                                                    {"wild_avail", 1068, 0},
                                                                    {"wild_total", 1069, 0},
                                                                    {"gc_cycles", 1070, 0},
                                                                    {"byte_freed", 1071, 0},
                                                                    {"heap_freep", 1072, 0},
                                                                    {"objs_moved", 1074, 0},
                                                                    {"exp_heap", 1073, 0},
                                                                    {"time_comp", 1075, 0}}};
}  // namespace

// The keyword table lists exp_heap (1073) after objs_moved (1074), so keyword order is not key
// order.
ZEV_TABLE_DEFINE_KEYWORDS(zevgcafb, ZEVGCAFB, ZEVGCAFB_COLUMNS, zevgcafbIdentity, zevgcafbFilters,
                          zevgcafbKeywords)

// A process id or allocation-failure number of 0 (no equality on PID or AF_NO) matches every one.
ZEVResourceAnchor* zev_zevgcafb_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVAFDetailAnchor(static_cast<unsigned>(values.integer(2)),
                                 static_cast<unsigned>(values.integer(3)));
}

// The sums run in 64 bits and keep their low 32, which is the 32-bit two's-complement result.
int zevgcafb::totalUsed(int mainAvail, int mainTotal, int wildAvail, int wildTotal, int byteFreed) {
    // Example: totals 1000 and 500, available 300 and 100, and 200 freed give 1500 - 400 - 200 =
    // 900. Widening first keeps the intermediate 1500 from overflowing when the totals are near
    // the int limit.
    return ZEVTableColumn::low32(static_cast<long long>(mainTotal) + wildTotal - mainAvail - wildAvail - byteFreed);
}

int zevgcafb::totalAvailable(int mainAvail, int wildAvail, int expHeap) {
    // Only a negative exp_heap counts here and only a positive one counts in totalFree, so each
    // value lands in one total. For example, 300 + 100 + (-50) gives 350.
    return ZEVTableColumn::low32(static_cast<long long>(mainAvail) + wildAvail + (expHeap < 0 ? expHeap : 0));
}

int zevgcafb::totalFree(int byteFreed, int expHeap) {
    // byte_freed 200 with exp_heap 64 gives 264, while exp_heap -50 adds nothing and gives 200.
    return ZEVTableColumn::low32(static_cast<long long>(byteFreed) + (expHeap > 0 ? expHeap : 0));
}

void zevgcafb::total_used(ZEVTableRowContext& context) {
    // Uses the row's stored fields rather than the sample, so the total follows whatever those
    // columns already hold.
    const zev_zevgcafb_data_t& row = context.rowAs<zev_zevgcafb_data_t>();
    context.setInteger(
        totalUsed(row.main_avail, row.main_total, row.wild_avail, row.wild_total, row.byte_freed));
}

void zevgcafb::total_avai(ZEVTableRowContext& context) {
    const zev_zevgcafb_data_t& row = context.rowAs<zev_zevgcafb_data_t>();
    context.setInteger(totalAvailable(row.main_avail, row.wild_avail, row.exp_heap));
}

void zevgcafb::total_free(ZEVTableRowContext& context) {
    const zev_zevgcafb_data_t& row = context.rowAs<zev_zevgcafb_data_t>();
    context.setInteger(totalFree(row.byte_freed, row.exp_heap));
}
