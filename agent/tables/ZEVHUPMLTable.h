// ZEVHUPML: the classes whose heap use grows in the JVMs of the monitored application
// servers. Per subnode it reads the stored class heap summaries (type 56) whose live objects
// grew (key 1192 above key 1193): a class analysed at heap collection level 4 ("HIGH") shows
// through its growing allocation sites, the class heap details (type 58) whose growth rate
// (key 1196) is positive, one row each; a class analysed at another level shows as one
// summary row, with blank workload and site columns and 0 in work_type, line_num and
// source_num. source_num numbers the detail rows of each subnode's pass. A sorting PARMA
// puts both kinds into one order, and its ROWS counts both. Neither retrieval starts a heap
// collection.
//
// The row dump's title names "zevhudtl", as operators' trace filters expect. A history
// request hands over what the summaries and details accumulated since the last history
// request of any table: ZEVHUSUM reads the same summaries and ZEVHUDTL the same details, so
// when history is collected for both of a pair, each one's history request takes what the
// other would have shown.
//
// The pass holds the level-4 summaries (clones) while their details are read and frees
// them on every way out. A summary whose clone cannot be allocated is not held: its detail
// rows are lost, and the request is told so (vuaxo::RowsNotTaken), so that its answer does
// not pass for whole. See ZEVTableTemplate.h and ZEVTablePass.h for the frame, its
// ownership and locking.
// Trace and recovery component: the table id, "ZEVHUPML" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVHeapTables.h"
#include "agent/tables/ZEVTableTemplate.h"

#include <memory>
#include <vector>

class ZEVSample;

namespace zevhupml {
void sourceNumber(ZEVTableRowContext& context);
}  // namespace zevhupml

// Both kinds fill every column from the declarations: a summary carries none of the
// workload and site keys, so they read as 0 and blank.
#define ZEVHUPML_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A_MINUS(X)                                                                          \
    X(pid, INT, 4, 656, zevcol::value(4))                                                          \
    X(clas_name, CHAR, 128, 660, zevcol::stringKey(10))                                            \
    X(work_type, INT, 4, 788, zevcol::value(700))                                                  \
    X(work_nm1, CHAR, 128, 792, zevcol::stringKey(701))                                            \
    X(work_nm2, CHAR, 128, 920, zevcol::stringKey(702))                                            \
    X(aloc_clas, CHAR, 128, 1048, zevcol::stringKey(1006))                                         \
    X(aloc_meth, CHAR, 128, 1176, zevcol::stringKey(1007))                                         \
    X(line_num, INT, 4, 1304, zevcol::value(1009))                                                 \
    X(num_lv_obj, INT, 4, 1308, zevcol::value(1190))                                               \
    X(grow_rate, INT, 4, 1312, zevcol::value(1196))                                                \
    X(grow_time, INT, 4, 1316, zevcol::computed(&ZEVHeapTables::growTimeColumn))                   \
    X(grow_pct, INT, 4, 1320, zevcol::value(1197))                                                 \
    X(source_num, INT, 4, 1324, zevcol::computed(&zevhupml::sourceNumber))                         \
    X(tot_heap, INT, 4, 1328, zevcol::value(1008))                                                 \
    ZEV_RESERVED_6(X, 1332)

// detailRows: the detail rows built in the current pass; summaries: the pass's level-4
// summaries while it reads their details (null between passes).
ZEV_TABLE_CLASSES(zevhupml, ZEVHUPML_COLUMNS, int detailRows = 0;
                  std::vector<std::unique_ptr<ZEVSample>>* summaries = nullptr;)
