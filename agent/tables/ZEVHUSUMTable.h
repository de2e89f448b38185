// ZEVHUSUM: one row per Java class in the JVM of a monitored application server, from the
// data collector's heap analysis: allocations and their rate, the total heap and, when the
// heap was analysed at collection level 3 ("MEDIUM") or above, objects, live objects, frees,
// their rate and the growth of the live objects. Rows come from the servers' stored class
// heap summaries (type 56): a request never starts a heap collection. aloc_num numbers the
// rows of each subnode's pass. See ZEVTableTemplate.h for what the declaration generates
// and its ownership and locking.
//
// A history request hands over what the summaries accumulated since the last history
// request of any table: ZEVHUPML reads the same summaries, so when history is collected
// for both, each one's history request takes what the other would have shown.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// Below collection level 3 the collector reports no objects, frees or growth: those
// columns show -1 (the free rate 0), whatever the sample holds.
namespace zevhusum {
void objects(ZEVTableRowContext& context);
void liveObjects(ZEVTableRowContext& context);
void frees(ZEVTableRowContext& context);
void freeRate(ZEVTableRowContext& context);
void growthRate(ZEVTableRowContext& context);
void growthTime(ZEVTableRowContext& context);
}  // namespace zevhusum

#define ZEVHUSUM_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(pid, INT, 4, 660, zevcol::value(4))                                                          \
    X(clas_name, CHAR, 128, 664, zevcol::stringKey(10))                                            \
    X(num_obj, INT, 4, 792, zevcol::computed(&zevhusum::objects))                                  \
    X(num_lv_obj, INT, 4, 796, zevcol::computed(&zevhusum::liveObjects))                           \
    X(num_alloc, INT, 4, 800, zevcol::value(1001))                                                 \
    X(num_free, INT, 4, 804, zevcol::computed(&zevhusum::frees))                                   \
    X(rte_heap, INT, 4, 808, zevcol::rate(1001))                                                   \
    X(rte_free, INT, 4, 812, zevcol::computed(&zevhusum::freeRate))                                \
    X(grow_rate, INT, 4, 816, zevcol::computed(&zevhusum::growthRate))                             \
    X(grow_time, INT, 4, 820, zevcol::computed(&zevhusum::growthTime))                             \
    X(col_level, INT, 4, 824, zevcol::value(674))                                                  \
    X(aloc_num, INT, 4, 828, zevcol::rowNumber(zevcol::PerPass))                                   \
    X(tot_heap, INT, 4, 832, zevcol::value(1008))                                                  \
    ZEV_RESERVED_6(X, 836)

ZEV_TABLE_CLASSES(zevhusum, ZEVHUSUM_COLUMNS, )
