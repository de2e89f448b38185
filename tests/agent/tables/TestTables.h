// Two attribute tables that exist only in tests, declared with the table template as the
// agent's own tables are, and the sample class they show.
//
// ZVTESTA: prefix A and one column of every source (string key, value, rate, percent,
// constant, reserved, computed, not written), two filter columns of its own, one keyword
// row for a key no column shows, sorted on a sort key. Sample type 9.
// ZVTESTC: prefix C, one string and one value column, sorted (and cut) on a row limit.
// Sample type 8.
//
// Three tables that use the road's options, over the samples of ZVTESTA (type 9):
// ZVTESTO: row numbers per pass, -1 shown as 0, a Java time stamp, a sensitive and a
// zero-filled text, padding, an absent integer of 0, new-sample flag 1 unless the request
// serves a situation, a sample test (drops "skipme"), a history filter (ascending by
// size) and a sample hook; its own trace names.
// ZVTESTP: an explicit keyword table (a sort column without a row, a key that differs from
// its column's, a key no column shows), always the current samples, new-sample flag always
// 1, row numbers per request, the absent integer -1.
// ZVTESTZ: new-sample flag always 0.
#pragma once

#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVTableTemplate.h"

#include <atomic>
#include <map>
#include <string>

// Columns computed by ZVTESTA: calls_x2 is twice the value of key 65 (-1 stays -1); it
// counts the rows it computed in `doubled` and raises at the row numbered `raiseAtRow`, which a
// new request takes from zvtestaRaiseAtRow (for requests a test cannot reach, the console's).
// others counts the server's samples of type 8 through a nested query, in `counted`.
void zvtestaDoubleCalls(ZEVTableRowContext& context);
void zvtestaCountOthers(ZEVTableRowContext& context);

#define ZVTESTA_COLUMNS(X)                                                                         \
    ZEV_PREFIX_A(X)                                                                                \
    X(res_name, CHAR, 32, 660, zevcol::stringKey(6))                                               \
    X(summary, INT, 4, 692, zevcol::value(17))                                                     \
    X(calls, INT, 4, 696, zevcol::value(65))                                                       \
    X(rte_calls, INT, 4, 700, zevcol::rate(65))                                                    \
    X(pct_busy, INT, 4, 704, zevcol::percent(305))                                                 \
    X(size, INT, 4, 708, zevcol::value(62))                                                   \
    X(iltype, INT, 4, 712, zevcol::constant(4))                                                    \
    X(dummy_1, INT, 4, 716, zevcol::reserved())                                                    \
    X(calls_x2, INT, 4, 720, zevcol::computed(zvtestaDoubleCalls))                                 \
    X(others, INT, 4, 724, zevcol::computed(zvtestaCountOthers))                                   \
    X(spare, CHAR, 8, 728, zevcol::notWritten())

inline std::atomic<int> zvtestaRaiseAtRow{-1};
// While set, ZVTESTA's query anchor is null, as the agent's memory manager answers an
// allocation that fails.
inline std::atomic<bool> zvtestaQueryAnchorFails{false};
ZEV_TABLE_CLASSES(zvtesta, ZVTESTA_COLUMNS, int doubled = 0; int raiseAtRow = zvtestaRaiseAtRow.load();
                  int counted = 0;)

#define ZVTESTC_COLUMNS(X)                                                                         \
    ZEV_PREFIX_C(X)                                                                                \
    X(res_name, CHAR, 16, 532, zevcol::stringKey(6))                                               \
    X(calls, INT, 4, 548, zevcol::value(65))

ZEV_TABLE_CLASSES(zvtestc, ZVTESTC_COLUMNS, )

#define ZVTESTO_COLUMNS(X)                                                                         \
    ZEV_PREFIX_A(X)                                                                                \
    X(res_name, CHAR, 30, 660, zevcol::stringKey(6))                                               \
    X(pad_1, PAD, 2, 690, zevcol::padding())                                                       \
    X(row_num, INT, 4, 692, zevcol::rowNumber(zevcol::PerPass))                                    \
    X(calls, INT, 4, 696, zevcol::value(65).noneAsZero())                                          \
    X(rte_calls, INT, 4, 700, zevcol::rate(65).noneAsZero())                                       \
    X(size, INT, 4, 704, zevcol::value(62))                                                        \
    X(lim, INT, 4, 708, zevcol::notWritten())                                                      \
    X(stamp, CHAR, 16, 712, zevcol::javaTimeStamp(17))                                             \
    X(secret, CHAR, 12, 728, zevcol::stringKey(7).sensitive())                                     \
    X(zname, CHAR, 10, 740, zevcol::stringKey(6).zeroFilled())                                     \
    X(pad_2, PAD, 2, 750, zevcol::padding())                                                       \
    ZEV_ILTYPE_RESERVED(X, 9, 752)

// hooked counts the samples the hook saw, tested those the sample test saw.
ZEV_TABLE_CLASSES(zvtesto, ZVTESTO_COLUMNS, int hooked = 0; int tested = 0;)

#define ZVTESTP_COLUMNS(X)                                                                         \
    ZEV_PREFIX_A(X)                                                                                \
    X(res_name, CHAR, 32, 660, zevcol::stringKey(6))                                               \
    X(row_num, INT, 4, 692, zevcol::rowNumber(zevcol::PerRequest))                                 \
    X(calls, INT, 4, 696, zevcol::value(65))                                                       \
    X(size, INT, 4, 700, zevcol::value(62))                                                        \
    X(lim, INT, 4, 704, zevcol::notWritten())

ZEV_TABLE_CLASSES(zvtestp, ZVTESTP_COLUMNS, )

#define ZVTESTZ_COLUMNS(X)                                                                         \
    ZEV_PREFIX_C(X)                                                                                \
    X(res_name, CHAR, 16, 532, zevcol::stringKey(6))                                               \
    X(calls, INT, 4, 548, zevcol::value(65))

ZEV_TABLE_CLASSES(zvtestz, ZVTESTZ_COLUMNS, )

// The test tables as one group ("test_tables"), as the agent's groups are made.
#define ZEV_TEST_TABLES(X)                                                                         \
    X(zvtesta) X(zvtestc) X(zvtesto) X(zvtestp) X(zvtestz) X(zvplain) X(zvtwice) X(zvpushd) X(zvcols)
class TestTables {
public:
    static const ZEVTableGroup& group();
};

// The LIM values the query-anchor builders of ZVTESTO and ZVTESTP last read.
extern long long zvtestoLastLimit;
extern long long zvtestpLastLimit;

// A sample of one named resource: plain keys 17 and 62, counter 65, counters from zero 314
// and 310, and 305, the percent of 314; string key 6 is the name. Its anchor is the plain
// resource anchor of its type and name.
class TableSample : public ZEVSample {
public:
    TableSample(int type, const char* name, unsigned long time, unsigned interval = 60);
    TableSample(const TableSample& other);
    ~TableSample() override;
    TableSample& operator=(const TableSample&) = delete;

    const int* getKeyPlacementArray() const override;
    _SampleType getSampleType() const override { return static_cast<_SampleType>(type); }
    // Null while clonesFail is set, as the agent's memory manager answers an allocation that
    // fails.
    ZEVTransportableData* clone() const override { return clonesFail.load() ? nullptr : new TableSample(*this); }
    RWCollectable* getResourceAnchor() const override;
    int getNumStringKeys() const override { return 1; }
    void stringKeys(int* keys) const override { keys[0] = 6; }
    void saveStringData(int key, const char* text) override;
    RWCString getStringData(int key) const override;

    static inline std::atomic<bool> clonesFail{false};
    static int liveCount() { return live.load(); }
    // The most samples alive at once since the last resetPeak (or the start).
    static int peakCount() { return peak.load(); }
    static void resetPeak() { peak = live.load(); }

    int type;
    std::map<int, std::string> strings;

private:
    static std::atomic<int> live;
    static std::atomic<int> peak;
    static void counted();
};
