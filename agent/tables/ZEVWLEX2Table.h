// ZEVWLEX2: one row per workload exception a monitored application server's workload analysis
// kept (the workload, its response time and delays, the exception and where it was raised),
// from the servers' workload exception samples (type 36); a history request takes the slowest
// kept since the last one. See ZEVTableTemplate.h for what the declaration generates and its
// ownership and locking.
// Trace and recovery component: the table id, "ZEVWLEX2" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"
#include "agent/tables/ZEVWLDS2Table.h"

namespace zevwlex2 {
// The response time (c11, key 812) in seconds, truncated toward zero.
void c3(ZEVTableRowContext& context);
// Workload name 2 with the exception text in parentheses, the text shortened with "..." to
// the room the name leaves; a name that leaves no room for the mark stands alone.
void work_nm2(ZEVTableRowContext& context);
// The exception text; blanks for a User workload.
void c54(ZEVTableRowContext& context);
}  // namespace zevwlex2

// Each entry gives the name, type, width in bytes, offset in the row and the value's source. Each
// offset is the previous offset plus its width (server_nam at 128 plus 256 gives c1 at 384), and
// the last entry ends at 1444, the row length in the identity. value(k) shows key k, percent(k) a
// percentage of the key whose value column precedes it, computed(f) calls f per row, and constant
// a fixed value. c52 uses zevwlds2's function, hence that header's include. The keyword table in
// ZEVWLEX2Table.cpp repeats these keys and must follow any change.
#define ZEVWLEX2_COLUMNS(X)                                                                        \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(server_nam, CHAR, 256, 128, zevcol::serverName())                                            \
    X(c1, CHAR, 128, 384, zevcol::systemName())                                                    \
    X(c2, CHAR, 16, 512, zevcol::javaTimeStamp(813))                                               \
    X(c3, INT, 4, 528, zevcol::computed(zevwlex2::c3))                                             \
    X(work_type, INT, 4, 532, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 536, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 664, zevcol::computed(zevwlex2::work_nm2))                              \
    X(c9, CHAR, 128, 792, zevcol::stringKey(810))                                                  \
    X(c10, CHAR, 32, 920, zevcol::stringKey(811))                                                  \
    X(c11, INT, 4, 952, zevcol::value(812))                                                        \
    X(c12, INT, 4, 956, zevcol::value(706))                                                        \
    X(c13, INT, 4, 960, zevcol::value(707))                                                        \
    X(c14, INT, 4, 964, zevcol::percent(707))                                                      \
    X(c15, INT, 4, 968, zevcol::value(708))                                                        \
    X(c16, INT, 4, 972, zevcol::value(709))                                                        \
    X(c17, INT, 4, 976, zevcol::percent(709))                                                      \
    X(c18, INT, 4, 980, zevcol::value(710))                                                        \
    X(c19, INT, 4, 984, zevcol::value(711))                                                        \
    X(c20, INT, 4, 988, zevcol::percent(711))                                                      \
    X(c21, INT, 4, 992, zevcol::value(712))                                                        \
    X(c22, INT, 4, 996, zevcol::value(713))                                                        \
    X(c23, INT, 4, 1000, zevcol::percent(713))                                                     \
    X(c24, INT, 4, 1004, zevcol::value(714))                                                       \
    X(c25, INT, 4, 1008, zevcol::value(715))                                                       \
    X(c26, INT, 4, 1012, zevcol::percent(715))                                                     \
    X(c27, INT, 4, 1016, zevcol::value(716))                                                       \
    X(c28, INT, 4, 1020, zevcol::value(717))                                                       \
    X(c29, INT, 4, 1024, zevcol::percent(717))                                                     \
    X(c30, INT, 4, 1028, zevcol::value(718))                                                       \
    X(c31, INT, 4, 1032, zevcol::value(719))                                                       \
    X(c32, INT, 4, 1036, zevcol::percent(719))                                                     \
    X(c33, INT, 4, 1040, zevcol::value(720))                                                       \
    X(c34, INT, 4, 1044, zevcol::value(721))                                                       \
    X(c35, INT, 4, 1048, zevcol::percent(721))                                                     \
    X(c36, INT, 4, 1052, zevcol::value(722))                                                       \
    X(c37, INT, 4, 1056, zevcol::value(723))                                                       \
    X(c38, INT, 4, 1060, zevcol::percent(723))                                                     \
    X(c39, INT, 4, 1064, zevcol::value(724))                                                       \
    X(c40, INT, 4, 1068, zevcol::value(725))                                                       \
    X(c41, INT, 4, 1072, zevcol::percent(725))                                                     \
    X(c45, INT, 4, 1076, zevcol::value(728))                                                       \
    X(c46, INT, 4, 1080, zevcol::value(729))                                                       \
    X(c47, INT, 4, 1084, zevcol::percent(729))                                                     \
    X(c48, INT, 4, 1088, zevcol::value(730))                                                       \
    X(c49, INT, 4, 1092, zevcol::value(731))                                                       \
    X(c50, INT, 4, 1096, zevcol::percent(731))                                                     \
    X(pid, INT, 4, 1100, zevcol::value(4))                                                         \
    X(c52, CHAR, 128, 1104, zevcol::computed(zevwlds2::c52))                                       \
    X(c53, INT, 4, 1232, zevcol::value(732))                                                       \
    X(c54, CHAR, 128, 1236, zevcol::computed(zevwlex2::c54))                                       \
    X(c55, INT, 4, 1364, zevcol::value(736))                                                       \
    X(c56, INT, 4, 1368, zevcol::value(737))                                                       \
    X(c57, INT, 4, 1372, zevcol::percent(737))                                                     \
    X(c58, INT, 4, 1376, zevcol::value(738))                                                       \
    X(c59, INT, 4, 1380, zevcol::value(739))                                                       \
    X(c60, INT, 4, 1384, zevcol::percent(739))                                                     \
    X(c61, INT, 4, 1388, zevcol::value(734))                                                       \
    X(c62, INT, 4, 1392, zevcol::value(735))                                                       \
    X(c63, INT, 4, 1396, zevcol::percent(735))                                                     \
    X(c64, INT, 4, 1400, zevcol::value(733))                                                       \
    X(c66, INT, 4, 1404, zevcol::value(740))                                                       \
    X(c67, INT, 4, 1408, zevcol::value(741))                                                       \
    X(c68, INT, 4, 1412, zevcol::percent(741))                                                     \
    X(c69, INT, 4, 1416, zevcol::value(742))                                                       \
    X(c70, INT, 4, 1420, zevcol::value(743))                                                       \
    X(c71, INT, 4, 1424, zevcol::percent(743))                                                     \
    X(c72, INT, 4, 1428, zevcol::constant(0))                                                      \
    X(c73, INT, 4, 1432, zevcol::constant(0))                                                      \
    X(c74, INT, 4, 1436, zevcol::constant(0))                                                      \
    X(c75, INT, 4, 1440, zevcol::constant(0))

// Expands the column list into the table's types: ZEVWLEX2Table.cpp reads rows as
// zev_zevwlex2_data_t, whose work_type field is the column of that name, and defines
// zev_zevwlex2_agent::buildQueryAnchor. Inserting a column mid-list shifts every later offset and
// the row length, so the identity's 1444 must change with it.
ZEV_TABLE_CLASSES(zevwlex2, ZEVWLEX2_COLUMNS, )
