// Three attribute tables with a row source of their own, declared only for tests, as the
// event, status, trace-file and heap-growth tables declare theirs.
//
// ZVPLAIN: a pass once per request over plain items (PlainItem, not samples) that the test
// sets; PARMA taken as a row limit and an order (ascending walks the items forward, any other
// order backward); its row builder writes label from the pre-filled tag column.
// ZVTWICE: a pass per subnode that makes two retrievals of two sample types (TableSample of
// types 9 and 8) into one sorted tree; PARMA taken whole.
// ZVPUSHD: a pushed table of plain events (TestEvent) kept by TestEventSource, a pass per
// subnode of every request that reads the subnode's source; two bytes of padding that no
// one writes.
#pragma once

#include "TestTables.h"

#include "agent/tables/ZEVTableTemplate.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// ---- ZVPLAIN -------------------------------------------------------------------------------

struct PlainItem {
    std::string name;
    int value;
};
// The items ZVPLAIN's pass walks.
std::vector<PlainItem>& plainItems();

#define ZVPLAIN_COLUMNS(X)                                                                         \
    X(originnode, CHAR, 128, 0, zevcol::notWritten())                                              \
    X(tag, CHAR, 8, 128, zevcol::notWritten())                                                     \
    X(name, CHAR, 16, 136, zevcol::notWritten())                                                   \
    X(label, CHAR, 24, 152, zevcol::notWritten())                                                  \
    X(value, INT, 4, 176, zevcol::notWritten())

// passes counts the passes the table's requests made; stoppedAt the items the pass had
// walked when add refused more.
ZEV_TABLE_CLASSES(zvplain, ZVPLAIN_COLUMNS, int passes = 0; int stoppedAt = -1;)

void setRow(zev_zvplain_data_t* row, const PlainItem* item, const ZEVApplicationServerBase* server);

// ---- ZVTWICE -------------------------------------------------------------------------------

#define ZVTWICE_COLUMNS(X)                                                                         \
    X(originnode, CHAR, 128, 0, zevcol::notWritten())                                              \
    X(server_nam, CHAR, 32, 128, zevcol::notWritten())                                             \
    X(res_name, CHAR, 16, 160, zevcol::notWritten())                                               \
    X(kind, INT, 4, 176, zevcol::notWritten())                                                     \
    X(size, INT, 4, 180, zevcol::notWritten())                                                     \
    X(calls, INT, 4, 184, zevcol::notWritten())

// retrievals records "<subnode>:<rc>" of the first retrieval of every pass.
ZEV_TABLE_CLASSES(zvtwice, ZVTWICE_COLUMNS, std::vector<std::string> retrievals;)

void setRow(zev_zvtwice_data_t* row, const ZEVSample* sample, const ZEVApplicationServerBase* server);

// ---- ZVCOLS --------------------------------------------------------------------------------

// ZVCOLS: a pass per subnode with the two retrievals of ZVTWICE (every sample of types 9 and
// 8), PARMA taken whole, and no row builder: its rows come from the columns' sources, one of
// them computed from the request object (the number of type-8 rows built so far, 0 on the
// others).
void zvcolsEighths(ZEVTableRowContext& context);

#define ZVCOLS_COLUMNS(X)                                                                          \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(server_nam, CHAR, 32, 128, zevcol::serverName())                                             \
    X(res_name, CHAR, 16, 160, zevcol::stringKey(6))                                               \
    X(size, INT, 4, 176, zevcol::value(62))                                                        \
    X(eighth, INT, 4, 180, zevcol::computed(&zvcolsEighths))

ZEV_TABLE_CLASSES(zvcols, ZVCOLS_COLUMNS, int eighths = 0;)

// ---- ZVPUSHD -------------------------------------------------------------------------------

struct TestEvent {
    std::string subnode;
    int seq;
    std::string text;
};

#define ZVPUSHD_COLUMNS(X)                                                                         \
    X(originnode, CHAR, 32, 0, zevcol::notWritten())                                               \
    X(msg, CHAR, 30, 32, zevcol::notWritten())                                                     \
    X(pad_1, PAD, 2, 62, zevcol::padding())                                                        \
    X(seq, INT, 4, 64, zevcol::notWritten())                                                       \
    X(server_nam, CHAR, 12, 68, zevcol::notWritten())

ZEV_TABLE_CLASSES(zvpushd, ZVPUSHD_COLUMNS, ZEV_TABLE_PUSHED(TestEvent))

// msg is zero-filled, as the event samples' copy operations fill theirs.
void setRow(zev_zvpushd_data_t* row, const TestEvent* event, const ZEVApplicationServerBase* server);

// The events of one subnode, as a log file keeps its own: a bounded history, and every new
// event pushed under the same lock that the pass reads the history under.
class TestEventSource {
public:
    TestEventSource(const std::string& subnode, std::size_t retain);
    ~TestEventSource();
    TestEventSource(const TestEventSource&) = delete;
    TestEventSource& operator=(const TestEventSource&) = delete;

    // Keeps the event and pushes it; answers the push's code.
    unsigned file(int seq, const std::string& text);
    // Hands every retained event, oldest first, to the pass (under the lock).
    void handTo(ZEVTablePassOf<zev_zvpushd_agent, TestEvent>& pass);
    // The source of a subnode, or null.
    static TestEventSource* find(const char* subnode);

    // Runs before the pass reads this source (outside its lock).
    std::function<void()> beforeRead;

private:
    std::string subnode_;
    std::size_t retain_;
    std::mutex mutex_;
    std::deque<TestEvent> history_;
};
