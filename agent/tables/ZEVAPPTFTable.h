// ZEVAPPTF: one row per application trace file of the application-trace directory, filled
// from the file's summary line; rows in the order the directory gives its entries. The
// table reads the directory and the files at every request (a pass of its own, once per
// request), uses no samples and keeps nothing between requests. PARMA can only limit the
// rows: no column sorts.
//
// The trace-file format, as the data collector writes it: text lines; line 1 the summary
// (server#instance#start seconds#workload type#workload name#process id), every further
// line one record, a complete trace ending with the line "##". Fields are separated by
// "#"; a "#" inside a value is written "##"; an empty value is one blank.
//
// Which entries are trace files: names longer than ".trc" that end in it, classified with
// lstat, so only regular files are listed (a directory, a symbolic link or a FIFO named like
// a trace gives no row); an entry whose lstat fails for a cause that may hide rows (below) is
// listed, for the open to decide. Each file is opened without following a link and without
// blocking, and only when it is a regular file.
//
// A folder or a file that cannot be opened gives no rows (message 30, "YLT_OPENDIR" or
// "YLT_FOPEN"). When it is gone, or is refused (a link, a FIFO, no permission), it held none
// to show; when it could not be had for any other cause (ZEVTraceFileReader::rowsHeldBack: no
// descriptor or memory to spare, a failing disk, a network folder that timed out), it held
// rows the answer lacks. Those, a listing of the folder that fails before the row limit is
// reached, and a file whose summary cannot be read (message 30 names the call and the folder
// or file: "readdir <folder>", "read <file>") lost rows: the others are still handed on, and
// the request is told it lost rows (vuaxo::RowsNotRead).
//
// getSummaryInfo is also DeleteTrace's summary reader (summaryServerName). Requests run on
// the framework's threads, take no lock, and are independent of each other.
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

#include <string>
#include <vector>

class RWCString;

#define ZEVAPPTF_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(trace_id, INT, 4, 532, zevcol::notWritten())                                                 \
    X(st_time, CHAR, 16, 536, zevcol::notWritten())                                                \
    X(work_type, INT, 4, 552, zevcol::notWritten())                                                \
    X(work_nm1, CHAR, 128, 556, zevcol::notWritten())                                              \
    X(pid, INT, 4, 684, zevcol::notWritten())

#define ZEVAPPTF_MEMBERS                                                                           \
    /* Reads the summary of the trace file at `path` into the row's server_nam, sdate_time, */    \
    /* int_time, trace_id, st_time, work_type, work_nm1 and pid; a field of one blank leaves */   \
    /* its column as it was. 1 when the summary was read, else 0 (message 30): the file */        \
    /* cannot be opened, or a read of it failed. A failed read, or an open that failed for a */   \
    /* cause that passes, also sets `*rowsLost` (when given). */                                   \
    static int getSummaryInfo(const char* path, zev_zevapptf_data_t* row,                          \
                              bool* rowsLost = nullptr);                                           \
    /* The trace files of a directory as full paths, in the directory's order (allEntries */      \
    /* nonzero: every entry). A directory that cannot be opened gives none (message 30); one */   \
    /* whose listing fails part way gives the entries listed before (message 30). A failed */     \
    /* listing, or an open that failed for a cause that passes, sets `*rowsLost` (when given). */ \
    static std::vector<std::string> readDirectory(const char* directory, int allEntries,           \
                                                  bool* rowsLost = nullptr);                       \
    /* The directory the trace files lie in (the AppTraceDirectory, "/tmp/" without one). */      \
    static std::string traceDirectory();                                                           \
    /* DeleteTrace's summary reader: the server name of the summary, without trailing */          \
    /* blanks; 0 when the file cannot be read. */                                                  \
    static int summaryServerName(const char* path, RWCString& serverName);

ZEV_TABLE_CLASSES(zevapptf, ZEVAPPTF_COLUMNS, ZEVAPPTF_MEMBERS)

// The row of a trace file, its summary read and the request's values filled in.
void setRow(zev_zevapptf_data_t* row, const zev_zevapptf_data_t* file, const ZEVApplicationServerBase* server);
