// ZEVAPPTR: the records of one application trace file (ZEVAPPTFTable.h gives the format),
// the file chosen by the request's TRACE_ID ("zev<id>.trc" in the trace directory; 0
// without one). One row per record, grouped by thread: the threads in ascending order of
// their names (descending with a PARMA that does not ask for ORDER;ASC), each thread's
// records in file order; an exit that matches an earlier open entry of its thread (same
// class, method and level) shows the elapsed milliseconds, every other record 0.
//
// At most N records are looked at (lines 2 to N + 1) and at most N rows handed on, N being
// PARMA's ROWS or 5000. The file is read once, records bucketed by thread and emitted in the
// sorted thread order. Lines are read whole up to 1 MiB, fields cut at 511 characters, then
// at their columns. At most 1024 threads are kept (later ones give no rows) and 1024 open
// entries per thread (later ones are not matched).
//
// A file that cannot be opened, or holds nothing, gives no rows. A file that is gone, or is
// refused (a link, a FIFO, no permission), held none to show. When it could not be opened for
// any other cause (ZEVTraceFileReader::rowsHeldBack: no descriptor or memory to spare, a
// failing disk, a network folder that timed out), message 30 names the call and the file
// ("open <file>", or "YLT_FOPEN" for the summary's open) and the request is told it lost rows. A read of the file
// that fails before the N records are read (the summary's included) ends the reading there:
// the rows of the records read before are handed on, message 30 names the call and the file
// ("read <file>"), and the request is told it lost rows (vuaxo::RowsNotRead), so the answer
// does not pass for whole.
// A thread whose name never finds room in the threads list (no memory for its block, at
// each of its records) gives no rows, and the request is told it lost rows
// (vuaxo::RowsNotTaken); one that finds room at a later record loses nothing, nor do the
// threads past the 1024th, which are never kept.
//
// State: every request has its own lists, row and file (members of the request object);
// the text routines write buffers of the calling thread, valid until that routine is called
// again on the same thread. Requests take no lock; a file the collector is still writing
// shows what it holds when it is read.
// Trace and recovery component: the table id, "ZEVAPPTR" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVEventsQueue.h"
#include "agent/tables/ZEVTableTemplate.h"
#include "agent/tables/ZEVThreadsQueue.h"
#include "agent/tables/ZEVTraceFileReader.h"

#include <string>

#define ZEVAPPTR_COLUMNS(X)                                                                        \
    ZEV_PREFIX_B(X)                                                                                \
    X(trace_id, INT, 4, 532, zevcol::notWritten())                                                 \
    X(thread, CHAR, 128, 536, zevcol::notWritten())                                                \
    X(time, INT, 4, 664, zevcol::notWritten())                                                     \
    X(level, INT, 4, 668, zevcol::notWritten())                                                    \
    X(class_name, CHAR, 128, 672, zevcol::notWritten())                                            \
    X(method, CHAR, 128, 800, zevcol::notWritten())                                                \
    X(event, INT, 4, 928, zevcol::notWritten())                                                    \
    X(object, CHAR, 128, 932, zevcol::notWritten())                                                \
    X(parms, CHAR, 128, 1060, zevcol::notWritten())                                                \
    X(user, CHAR, 128, 1188, zevcol::notWritten())                                                 \
    X(addr, CHAR, 16, 1316, zevcol::notWritten())                                                  \
    X(pid, INT, 4, 1332, zevcol::notWritten())

#define ZEVAPPTR_MEMBERS                                                                           \
    static constexpr int MaxThreads = 1024;                                                        \
    static constexpr int MaxOpenEntries = 1024;                                                    \
    static constexpr int DefaultRows = 5000;                                                       \
    static constexpr int FieldLimit = 511;                                                         \
    /* What processTrc answers. */                                                                 \
    enum { Record = 0, NotARecord = -1, OtherThread = -2, ThreadRegistered = -3 };                 \
                                                                                                   \
    /* The trace file's path; empty without an agent. */                                           \
    std::string getFileName();                                                                     \
    /* 0, or 42 when the file cannot be opened (not a regular file included). */                   \
    int open();                                                                                    \
    int reset();                                                                                   \
    int close();                                                                                   \
    /* The summary's server name, time and process id into the row: 1, or -1 when it cannot */    \
    /* be read. */                                                                                 \
    int processFirst(const char* line);                                                            \
    /* Decodes one record line (`ended`: a new-line closed it) into the row and keeps its */      \
    /* thread: Record, NotARecord, or OtherThread for a thread beyond the kept ones. The */       \
    /* record's full time goes to recordTime, its thread's name as the list keeps it to */      \
    /* recordThread. */                                                                            \
    int processTrc(const char* line, bool ended);                                                  \
                                                                                                   \
    /* Text routines of the record fields (buffers of the calling thread). */                      \
    static int index(const char* text, char ch);                                                   \
    static int index(const char* text, const char* pattern);                                       \
    static char* substring(const char* text, int start);                                           \
    static const char* substring(const char* text, int start, int end);                            \
    static const char* skipIndent(const char* text);                                               \
    static char* trim(char* text);                                                                 \
    static char* decode(const char* text);                                                         \
    static char* encode(const char* text);                                                         \
                                                                                                   \
    zev_zevapptr_data_t row;                                                                       \
    long long recordTime = 0;                                                                      \
    std::string recordThread;                                                                      \
    int firstResult = 0;                                                                           \
    int sortOrder = 0;                                                                             \
    long rowsEmitted = 0;                                                                          \
    ZEVEventsQueue events{MaxOpenEntries};                                                         \
    ZEVThreadsQueue threads{MaxThreads};                                                           \
    ZEVTraceFileReader file;                                                                       \
    std::string fileName;

ZEV_TABLE_CLASSES(zevapptr, ZEVAPPTR_COLUMNS, ZEVAPPTR_MEMBERS)

// A record's row as the pass completed it.
void setRow(zev_zevapptr_data_t* row, const zev_zevapptr_data_t* record, const ZEVApplicationServerBase* server);
