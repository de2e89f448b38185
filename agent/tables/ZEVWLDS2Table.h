// ZEVWLDS2: one row per workload of a monitored application server and collection interval
// (count, total and maximum, each delay category's count, value per count and share, lock
// values), from the servers' workload summary samples (type 31). See ZEVTableTemplate.h for
// what the declaration generates and its ownership and locking.
// Trace and recovery component: the table id, "ZEVWLDS2" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

namespace zevwlds2 {
// The delay category's value of `key` per workload count (c7): 0 for a count of 0, -1 when
// the count or the value has none.
template <int key>
void perCount(ZEVTableRowContext& context);
// The two workload names joined in 32 characters.
void c52(ZEVTableRowContext& context);
// The number of locks and the lock time per lock, 0 unless the number is above 0.
void c72(ZEVTableRowContext& context);
// c73 divides the lock time (key 1317) by the lock count (key 1318) with integer division, so 900
// over 3 locks gives 300 and 10 over 4 gives 2. A count of 0 or below gives 0 without reading the
// time. Both c72 and c73 read the sample afresh rather than the row. Their keywords sort by keys
// 1318 and 1317 themselves, not by these results. Unlike perCount, neither gives -1 for a missing
// value: a count of -1 also shows as 0.
void c73(ZEVTableRowContext& context);
}  // namespace zevwlds2

// Each entry is X(column, type, width, offset, source), expanded by ZEV_TABLE_CLASSES and
// ZEV_TABLE_DEFINE_KEYWORDS. Offsets run back to back, each being the previous offset plus its
// width: originnode 0 + 128 = 128 for server_nam, then 128 + 256 = 384 for c1, ending with c75 at
// 1176 + 4 = 1180, the row length in the identity. The first five entries fill the same 532 bytes
// that ZEV_PREFIX_B spans before work_type in ZEVWKLDD. Adding or widening a column moves every
// later offset and that length. Names skip c42 to c44 and c51, and keys run out of order from c53
// on.
#define ZEVWLDS2_COLUMNS(X)                                                                        \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(server_nam, CHAR, 256, 128, zevcol::serverName())                                            \
    X(c1, CHAR, 128, 384, zevcol::systemName())                                                    \
    X(c2, CHAR, 16, 512, zevcol::sampleTime())                                                     \
    X(c3, INT, 4, 528, zevcol::sampleInterval())                                                   \
    X(work_type, INT, 4, 532, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 536, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 664, zevcol::stringKey(702))                                            \
    X(c7, INT, 4, 792, zevcol::value(703))                                                         \
    X(c8, INT, 4, 796, zevcol::rate(703))                                                          \
    X(c9, INT, 4, 800, zevcol::value(704))                                                         \
    X(c10, INT, 4, 804, zevcol::percent(704))                                                      \
    X(c11, INT, 4, 808, zevcol::value(705))                                                        \
    X(c12, INT, 4, 812, zevcol::value(706))                                                        \
    X(c13, INT, 4, 816, zevcol::computed(zevwlds2::perCount<707>))                                 \
    X(c14, INT, 4, 820, zevcol::percent(707))                                                      \
    X(c15, INT, 4, 824, zevcol::value(708))                                                        \
    X(c16, INT, 4, 828, zevcol::computed(zevwlds2::perCount<709>))                                 \
    X(c17, INT, 4, 832, zevcol::percent(709))                                                      \
    X(c18, INT, 4, 836, zevcol::value(710))                                                        \
    X(c19, INT, 4, 840, zevcol::computed(zevwlds2::perCount<711>))                                 \
    X(c20, INT, 4, 844, zevcol::percent(711))                                                      \
    X(c21, INT, 4, 848, zevcol::value(712))                                                        \
    X(c22, INT, 4, 852, zevcol::computed(zevwlds2::perCount<713>))                                 \
    X(c23, INT, 4, 856, zevcol::percent(713))                                                      \
    X(c24, INT, 4, 860, zevcol::value(714))                                                        \
    X(c25, INT, 4, 864, zevcol::computed(zevwlds2::perCount<715>))                                 \
    X(c26, INT, 4, 868, zevcol::percent(715))                                                      \
    X(c27, INT, 4, 872, zevcol::value(716))                                                        \
    X(c28, INT, 4, 876, zevcol::computed(zevwlds2::perCount<717>))                                 \
    X(c29, INT, 4, 880, zevcol::percent(717))                                                      \
    X(c30, INT, 4, 884, zevcol::value(718))                                                        \
    X(c31, INT, 4, 888, zevcol::computed(zevwlds2::perCount<719>))                                 \
    X(c32, INT, 4, 892, zevcol::percent(719))                                                      \
    X(c33, INT, 4, 896, zevcol::value(720))                                                        \
    X(c34, INT, 4, 900, zevcol::computed(zevwlds2::perCount<721>))                                 \
    X(c35, INT, 4, 904, zevcol::percent(721))                                                      \
    X(c36, INT, 4, 908, zevcol::value(722))                                                        \
    X(c37, INT, 4, 912, zevcol::computed(zevwlds2::perCount<723>))                                 \
    X(c38, INT, 4, 916, zevcol::percent(723))                                                      \
    X(c39, INT, 4, 920, zevcol::value(724))                                                        \
    X(c40, INT, 4, 924, zevcol::computed(zevwlds2::perCount<725>))                                 \
    X(c41, INT, 4, 928, zevcol::percent(725))                                                      \
    X(c45, INT, 4, 932, zevcol::value(728))                                                        \
    X(c46, INT, 4, 936, zevcol::computed(zevwlds2::perCount<729>))                                 \
    X(c47, INT, 4, 940, zevcol::percent(729))                                                      \
    X(c48, INT, 4, 944, zevcol::value(730))                                                        \
    X(c49, INT, 4, 948, zevcol::computed(zevwlds2::perCount<731>))                                 \
    X(c50, INT, 4, 952, zevcol::percent(731))                                                      \
    X(pid, INT, 4, 956, zevcol::value(4))                                                          \
    X(c52, CHAR, 128, 960, zevcol::computed(zevwlds2::c52))                                        \
    X(c53, INT, 4, 1088, zevcol::value(732))                                                       \
    X(c54, INT, 4, 1092, zevcol::percent(732))                                                     \
    X(c55, INT, 4, 1096, zevcol::value(736))                                                       \
    X(c56, INT, 4, 1100, zevcol::computed(zevwlds2::perCount<737>))                                \
    X(c57, INT, 4, 1104, zevcol::percent(737))                                                     \
    X(c58, INT, 4, 1108, zevcol::value(738))                                                       \
    X(c59, INT, 4, 1112, zevcol::computed(zevwlds2::perCount<739>))                                \
    X(c60, INT, 4, 1116, zevcol::percent(739))                                                     \
    X(c61, INT, 4, 1120, zevcol::value(734))                                                       \
    X(c62, INT, 4, 1124, zevcol::computed(zevwlds2::perCount<735>))                                \
    X(c63, INT, 4, 1128, zevcol::percent(735))                                                     \
    X(c64, INT, 4, 1132, zevcol::value(733))                                                       \
    X(c65, INT, 4, 1136, zevcol::percent(733))                                                     \
    X(c66, INT, 4, 1140, zevcol::value(740))                                                       \
    X(c67, INT, 4, 1144, zevcol::computed(zevwlds2::perCount<741>))                                \
    X(c68, INT, 4, 1148, zevcol::percent(741))                                                     \
    X(c69, INT, 4, 1152, zevcol::value(742))                                                       \
    X(c70, INT, 4, 1156, zevcol::computed(zevwlds2::perCount<743>))                                \
    X(c71, INT, 4, 1160, zevcol::percent(743))                                                     \
    X(c72, INT, 4, 1164, zevcol::computed(zevwlds2::c72))                                          \
    X(c73, INT, 4, 1168, zevcol::computed(zevwlds2::c73))                                          \
    X(c74, INT, 4, 1172, zevcol::constant(0))                                                      \
    X(c75, INT, 4, 1176, zevcol::constant(0))

// The third argument becomes a member of the generated classes, which c52 calls as
// zev_zevwlds2_agent::createWorkloadName. It forwards to ZEVTableSampling::createWorkloadName,
// which ZEVWHUBM and ZEVWKLDD call directly. Here the width is the whole text, 32 for c52, while
// those tables pass only what their own prefix leaves, such as 31 minus the line number's digits.
ZEV_TABLE_CLASSES(zevwlds2, ZEVWLDS2_COLUMNS,
                  // Other tables join their names the same way.
                  static RWCString createWorkloadName(const char* first, const char* second,
                                                      int width) {
                      // Arguments pass through unchanged, so c52's width of 32 reaches the shared
                      // function as 32, and c52 reads the returned RWCString through data().
                      return ZEVTableSampling::createWorkloadName(first, second, width);
                  })
