// ZEVGCCYC: one row per garbage-collection cycle in the verbose garbage-collection data of
// a monitored application server's JVM: when it ran, what it freed and moved, the heap
// around it, its phase times and the references it cleared. Rows come from the servers'
// cycle samples (type 54); see ZEVTableTemplate.h for what the declaration generates and
// its ownership and locking.
// Trace and recovery component: the table id, "ZEVGCCYC" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevgccyc {
// heap_avail - byte_freed and heap_total - heap_avail, in 32-bit two's-complement arithmetic.
int bytesFree(int heapAvail, int byteFreed);
int bytesUsed(int heapTotal, int heapAvail);
// The cycle's time (key 1088, Java milliseconds): 0 shows as sixteen zeros, any other value
// as the local stamp of that instant (blanks for no time and an instant no stamp shows).
void gc_time(ZEVTableRowContext& context);
void byte_free(ZEVTableRowContext& context);
void byte_used(ZEVTableRowContext& context);
}  // namespace zevgccyc

#define ZEVGCCYC_COLUMNS(X)                                                                        \
    ZEV_PREFIX_C(X)                                                                                \
    X(gc_time, CHAR, 16, 532, zevcol::computed(zevgccyc::gc_time))                                 \
    X(pid, INT, 4, 548, zevcol::value(4))                                                          \
    X(af_no, INT, 4, 552, zevcol::value(1061))                                                     \
    X(gc_no, INT, 4, 556, zevcol::value(1076))                                                     \
    X(byte_freed, INT, 4, 560, zevcol::value(1071))                                                \
    X(byte_free, INT, 4, 564, zevcol::computed(zevgccyc::byte_free))                               \
    X(byte_used, INT, 4, 568, zevcol::computed(zevgccyc::byte_used))                               \
    X(heap_freep, INT, 4, 572, zevcol::value(1072))                                                \
    X(heap_avail, INT, 4, 576, zevcol::value(1077))                                                \
    X(heap_total, INT, 4, 580, zevcol::value(1078))                                                \
    X(time_comp, INT, 4, 584, zevcol::value(1063))                                                 \
    X(time_mark, INT, 4, 588, zevcol::value(1079))                                                 \
    X(time_sweep, INT, 4, 592, zevcol::value(1080))                                                \
    X(time_cpat, INT, 4, 596, zevcol::value(1081))                                                 \
    X(soft_refs, INT, 4, 600, zevcol::value(1082))                                                 \
    X(weak_refs, INT, 4, 604, zevcol::value(1083))                                                 \
    X(phan_refs, INT, 4, 608, zevcol::value(1085))                                                 \
    X(final_refs, INT, 4, 612, zevcol::value(1084))                                                \
    X(objs_moved, INT, 4, 616, zevcol::value(1074))                                                \
    X(byte_moved, INT, 4, 620, zevcol::value(1086))                                                \
    X(cm_reason, INT, 4, 624, zevcol::value(1087))

ZEV_TABLE_CLASSES(zevgccyc, ZEVGCCYC_COLUMNS, )
