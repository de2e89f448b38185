// ZEVGCAFB: one row per allocation failure in the verbose garbage-collection data of a
// monitored application server's JVM: the bytes needed, the heap areas before the
// collection, what the collections freed and moved, and three totals computed from them.
// Rows come from the servers' allocation-failure samples (type 53); see
// ZEVTableTemplate.h for what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVGCAFB" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevgcafb {
// The totals, from the row's stored columns in 32-bit two's-complement arithmetic:
// main_total + wild_total - main_avail - wild_avail - byte_freed; main_avail + wild_avail,
// lowered by a negative exp_heap; byte_freed, raised by a positive exp_heap.
int totalUsed(int mainAvail, int mainTotal, int wildAvail, int wildTotal, int byteFreed);
int totalAvailable(int mainAvail, int wildAvail, int expHeap);
int totalFree(int byteFreed, int expHeap);
void total_used(ZEVTableRowContext& context);
void total_avai(ZEVTableRowContext& context);
void total_free(ZEVTableRowContext& context);
}  // namespace zevgcafb

// objs_moved reads key 1074 and exp_heap key 1073, as the collector pairs them.
#define ZEVGCAFB_COLUMNS(X)                                                                        \
    ZEV_PREFIX_C(X)                                                                                \
    X(pid, INT, 4, 532, zevcol::value(4))                                                          \
    X(af_no, INT, 4, 536, zevcol::value(1061))                                                     \
    X(bytes_need, INT, 4, 540, zevcol::value(1062))                                                \
    X(time_int, INT, 4, 544, zevcol::value(1063))                                                  \
    X(out_of_mem, INT, 4, 548, zevcol::value(1065))                                                \
    X(actions, CHAR, 32, 552, zevcol::stringKey(1064))                                             \
    X(main_avail, INT, 4, 584, zevcol::value(1066))                                                \
    X(main_total, INT, 4, 588, zevcol::value(1067))                                                \
    X(wild_avail, INT, 4, 592, zevcol::value(1068))                                                \
    X(wild_total, INT, 4, 596, zevcol::value(1069))                                                \
    X(gc_cycles, INT, 4, 600, zevcol::value(1070))                                                 \
    X(byte_freed, INT, 4, 604, zevcol::value(1071))                                                \
    X(heap_freep, INT, 4, 608, zevcol::value(1072))                                                \
    X(objs_moved, INT, 4, 612, zevcol::value(1074))                                                \
    X(exp_heap, INT, 4, 616, zevcol::value(1073))                                                  \
    X(time_comp, INT, 4, 620, zevcol::value(1075))                                                 \
    X(total_used, INT, 4, 624, zevcol::computed(zevgcafb::total_used))                             \
    X(total_avai, INT, 4, 628, zevcol::computed(zevgcafb::total_avai))                             \
    X(total_free, INT, 4, 632, zevcol::computed(zevgcafb::total_free))

ZEV_TABLE_CLASSES(zevgcafb, ZEVGCAFB_COLUMNS, )
