// The binding that every table gets from its declaration: column metadata, the filter
// check, row insertion, the push path, the trace printout and registration, on the two test
// tables and through the framework's test API.
#include "GoldenListing.h"
#include "TableTestKit.h"

#include "platform/framework/ColumnInfo.h"
#include "platform/framework/ContextInfo.h"
#include "platform/framework/FrameworkCodes.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace {

// Checks what a table's generated binding does, on the ZVTESTA, ZVTESTC and ZVTESTO test tables.
// It covers column metadata and row size, the ColumnIsException filter, AddData's insert loop and
// its accessors, and the EventArrived push to open requests. It also covers the PrintSelf trace
// and init's registration. Most tests open a request through FrameworkTest::Open and work on the
// table object behind it; the AddData test builds agents directly on the manager held in
// zev_zvtesta_static_manager. Helpers such as rowA, resName, padded, put and forgetTables come
// from the test kit; the Binding fixture adds nothing to TableFixture.
class Binding : public TableFixture {};

// One expected column: its name, its byte offset in the row, its width in bytes and its COLUMNINFO
// type code.
struct ColumnCase {
    const char* name;
    unsigned short offset;
    unsigned short width;
    unsigned short type;
};

// The count is checked first, so the loop never asks for an index past the table; each column is
// fetched by position, must return 0, and any mismatch is reported under that column's name.
void expectColumns(vuaxo& request, const std::vector<ColumnCase>& expected) {
    ASSERT_EQ(request.NumColumns(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        ColumnInfo info{};
        ASSERT_EQ(request.GetColumnInfo(&info, static_cast<int>(i)), 0u);
        EXPECT_STREQ(info.name, expected[i].name);
        EXPECT_EQ(info.offset, expected[i].offset);
        EXPECT_EQ(info.size, expected[i].width);
        EXPECT_EQ(info.type, expected[i].type);
    }
}

// Short aliases that keep the expected column lists below readable.
const unsigned short C = COLUMNINFO_TYPE_CHAR;
const unsigned short I = COLUMNINFO_TYPE_INTEGER;

TEST_F(Binding, ColumnMetadataFollowsTheDeclarationInBothPrefixLayouts) {
    auto a = FrameworkTest::Open("ZVTESTA", RequestDetail());
    ASSERT_TRUE(a);
    // Offsets follow each other with no gaps: 128+256+256 puts sdate_time at 640, its 16 bytes put
    // int_time at 656, and spare at 728 with width 8 ends the row at 736, the RowSize checked
    // next.
    expectColumns(*a->get(), {{"originnode", 0, 128, C},  {"server_nam", 128, 256, C},
                              {"node_name", 384, 256, C}, {"sdate_time", 640, 16, C},
                              {"int_time", 656, 4, I},    {"res_name", 660, 32, C},
                              {"summary", 692, 4, I},     {"calls", 696, 4, I},
                              {"rte_calls", 700, 4, I},   {"pct_busy", 704, 4, I},
                              {"size", 708, 4, I},   {"iltype", 712, 4, I},
                              {"dummy_1", 716, 4, I},     {"calls_x2", 720, 4, I},
                              {"others", 724, 4, I},      {"spare", 728, 8, C}});
    EXPECT_EQ(a->get()->RowSize(), 736u);
    EXPECT_EQ(a->get()->AllocationDefault(), 20);

    auto c = FrameworkTest::Open("ZVTESTC", RequestDetail());
    ASSERT_TRUE(c);
    // ZVTESTC orders its columns differently and with other widths: 128+128 puts sdate_time at
    // 256, server_nam starts at 276, and calls at 548 with width 4 ends the row at 552.
    expectColumns(*c->get(), {{"originnode", 0, 128, C}, {"node_name", 128, 128, C},
                              {"sdate_time", 256, 16, C}, {"int_time", 272, 4, I},
                              {"server_nam", 276, 256, C}, {"res_name", 532, 16, C},
                              {"calls", 548, 4, I}});
    EXPECT_EQ(c->get()->RowSize(), 552u);
    EXPECT_EQ(c->get()->AllocationDefault(), 25);

    // An index outside the table leaves the record as it was.
    for (int index : {-1, static_cast<int>(a->get()->NumColumns())}) {
        // Known values in every field let the test see that a refused index writes none of them.
        ColumnInfo info{const_cast<char*>("unchanged"), 1, 2, 3};
        // Both -1 and NumColumns(), one past the last column, give the same nonzero code.
        EXPECT_EQ(a->get()->GetColumnInfo(&info, index), 0x21060007u) << index;
        EXPECT_STREQ(info.name, "unchanged");
        EXPECT_EQ(info.offset, 1);
        EXPECT_EQ(info.size, 2);
        EXPECT_EQ(info.type, 3);
    }
}

TEST_F(Binding, ColumnIsExceptionMatchesUpperCaseNamesAndComparesFieldsByType) {
    auto request = FrameworkTest::Open("ZVTESTA", RequestDetail());
    ASSERT_TRUE(request);
    // The res_name given fills all 32 bytes of the column, so nothing inside the field ends the
    // text; the node string goes to originnode and calls is -5.
    zev_zvtesta_data_t row = rowA("node1:host1:ZEVB", "abcdefghijklmnopqrstuvwxyz012345", -5);
    // The integer after the full-width name reads "wxyz" as bytes: a comparison that ran
    // past the name's width would see it.
    std::memcpy(&row.summary, "wxyz", 4);
    // Each case names a column, an operator, the value as text and the filter's expected answer, 1
    // when the row passes.
    struct Case {
        const char* column;
        _IntfOper oper;
        const char* value;
        unsigned long expected;
    } cases[] = {
        {"ORIGINNODE", INTF_EQ, "node1:host1:ZEVB", 1},
        {"originnode", INTF_EQ, "node1:host1:ZEVB", 0},
        {"OriginNode", INTF_EQ, "node1:host1:ZEVB", 0},
        {"ORIGINNODE", INTF_NE, "node1:host1:ZEVB", 0},
        {"ORIGINNODE", INTF_EQ, "node2:host1:ZEVB", 0},
        {"RES_NAME", INTF_EQ, "abcdefghijklmnopqrstuvwxyz012345", 1},
        {"RES_NAME", INTF_EQ, "abcdefghijklmnopqrstuvwxyz012345wxyz", 0},
        {"RES_NAME", INTF_LT, "b", 1},
        {"CALLS", INTF_EQ, "-5", 1},
        {"CALLS", INTF_LT, "-4", 1},
        {"CALLS", INTF_GT, "-6", 1},
        {"CALLS", INTF_EQ, "5", 0},
        {"INT_TIME", INTF_GE, "60", 1},
        {"DUMMY_1", INTF_EQ, "-1", 1},
        {"NOSUCH", INTF_EQ, "x", 0},
        {"", INTF_EQ, "", 0},
    };
    // Column and value are copied into strings because ColumnIsException takes non-const char
    // pointers. Only upper-case names match: ORIGINNODE passes while originnode and OriginNode
    // give 0. A value longer than the 32-byte res_name fails, so the compare stops at the width
    // and never takes in summary's wxyz. Integers compare as numbers: -5 is below -4 and above -6.
    // An unknown or empty column name gives 0.
    for (const Case& c : cases) {
        std::string column = c.column;
        std::string value = c.value;
        EXPECT_EQ(request->get()->ColumnIsException(reinterpret_cast<char*>(&row), &column[0],
                                                    c.oper, &value[0]),
                  c.expected)
            << c.column << " " << c.oper << " " << c.value;
    }
}

// Records which rows the filter was offered.
class OfferedRows : public zev_zvtesta_agent {
public:
    OfferedRows(RequestDetail* detail, ContextInfo* context, TableManager* manager)
        : zev_zvtesta_agent(detail, context, manager) {}
    // Logs the res_name of every row, read from a copy of its full width, before passing the call
    // to the real filter, so a test can see which rows AddData offered and in what order.
    unsigned long ColumnIsException(char* row, char* column, _IntfOper oper, char* value) override {
        offered.push_back(resName(std::string(row, sizeof(zev_zvtesta_data_t))));
        return zev_zvtesta_agent::ColumnIsException(row, column, oper, value);
    }
    // res_name of each offered row, in offer order.
    std::vector<std::string> offered;
};

TEST_F(Binding, AddDataInsertsPassingRowsAndStopsAtAFailedInsert) {
    ContextInfo context("test");
    zev_zvtesta_data_t rows[3] = {rowA("n", "a", 1), rowA("n", "b", 2), rowA("n", "c", 3)};

    RequestDetail all;
    // A predicate every test row passes, so only the count and the insert failure limit what gets
    // stored.
    all.AddTextPredicate("RES_NAME", INTF_NE, "zzz");
    OfferedRows none(&all, &context, zev_zvtesta_static_manager.load());
    // With a count of zero AddData returns 0, stores nothing and never calls the filter.
    EXPECT_EQ(none.AddData(rows, 0), 0u);
    EXPECT_EQ(none.NumDataItems(), 0);
    EXPECT_TRUE(none.offered.empty());

    OfferedRows failing(&all, &context, zev_zvtesta_static_manager.load());
    failing.FailInsertAt(1);
    // With the insert at 1 refused, AddData returns that refusal at once: row a is kept (calls 1),
    // b was offered and refused, and c is never offered.
    EXPECT_EQ(failing.AddData(rows, 3), VUAXO_RC_INSERT_REFUSED);
    ASSERT_EQ(failing.NumDataItems(), 1);
    EXPECT_EQ(failing._get_value_calls(0), 1);
    EXPECT_EQ(failing.offered, (std::vector<std::string>{"a", "b"}));

    RequestDetail onlyB;
    onlyB.AddTextPredicate("RES_NAME", INTF_EQ, "b");
    OfferedRows filtered(&onlyB, &context, zev_zvtesta_static_manager.load());
    // All three rows are offered to the filter but only b passes and is stored; IsRowException
    // gives the same verdict for a single row.
    EXPECT_EQ(filtered.AddData(rows, 3), 0u);
    ASSERT_EQ(filtered.NumDataItems(), 1);
    EXPECT_EQ(filtered.offered, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(filtered.IsRowException(&rows[1]), 1u);
    EXPECT_EQ(filtered.IsRowException(&rows[2]), 0u);

    // The accessors read the inserted rows; other indexes answer null or -1.
    EXPECT_EQ(filtered.CheckDataIndex(0), 1);
    EXPECT_EQ(filtered.CheckDataIndex(1), 0);
    EXPECT_EQ(filtered.CheckDataIndex(-1), 0);
    // The char accessor shows the field blank-padded after b.
    EXPECT_EQ(std::string(filtered._get_value_res_name(0), 2), "b ");
    // Same address as the stored row's field, so the accessor hands out no copy.
    EXPECT_EQ(filtered._get_value_res_name(0), filtered.GetRow(0)->res_name);
    EXPECT_EQ(filtered._get_value_calls(0), 2);
    EXPECT_EQ(filtered._get_value_res_name(1), nullptr);
    EXPECT_EQ(filtered._get_value_calls(1), -1);
}

TEST_F(Binding, EventArrivedBeforeInitGoesNowhere) {
    // After forgetTables the push meets no table set up and returns 0 rather than an error.
    forgetTables();
    zev_zvtesta_data_t row = rowA("n", "a", 1);
    EXPECT_EQ(zev_zvtesta_manager::EventArrived(&row, 1), 0u);
}

TEST_F(Binding, APushWithNoOpenRequestReleasesTheLock) {
    zev_zvtesta_data_t row = rowA("n", "a", 1);
    // No request is open here, so the push has nothing to serve and returns 0.
    EXPECT_EQ(zev_zvtesta_manager::EventArrived(&row, 1), 0u);
    // Another thread gets the manager's lock at once.
    TableManager* manager = zev_zvtesta_static_manager.load();
    // If EventArrived had left the lock held, this thread would block and the wait below would run
    // out after 30 seconds.
    auto other = std::async(std::launch::async, [manager] {
        manager->lock();
        manager->unlock();
    });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST_F(Binding, APushServesEveryOpenRequestAndReturnsTheFailedDispatch) {
    auto first = FrameworkTest::Open("ZVTESTA", RequestDetail());
    auto second = FrameworkTest::Open("ZVTESTA", onlyResource("b"));
    ASSERT_TRUE(first && second);
    // The first request's next dispatch fails; the second request only wants res_name b.
    first->FailDispatches(1);
    zev_zvtesta_data_t rows[2] = {rowA("n", "a", 1), rowA("n", "b", 2)};
    // The push still serves the second request after the first one fails, and returns the failure
    // code.
    EXPECT_EQ(zev_zvtesta_manager::EventArrived(rows, 2), VUAXO_RC_DISPATCH_FAILED);
    // A failed dispatch records no batch.
    EXPECT_TRUE(first->Dispatched().empty());
    auto batches = second->Dispatched();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].size(), 1u);
    EXPECT_EQ(resName(batches[0][0]), "b");

    // The failed request's rows were cleared: the next push delivers only its own.
    EXPECT_EQ(zev_zvtesta_manager::EventArrived(rows, 1), 0u);
    batches = first->Dispatched();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].size(), 1u);
    EXPECT_EQ(resName(batches[0][0]), "a");
    EXPECT_EQ(second->Dispatched().size(), 2u);
    EXPECT_EQ(second->Dispatched()[1].size(), 0u);
    // Pushed rows never reach the pulled answer.
    EXPECT_EQ(first->RowCount(), 0);
}

// Formats a line as PrintSelf's header does, from an address and two unsigned numbers; snprintf
// cuts anything past 127 characters.
std::string printf1(const char* format, const void* address, unsigned a, unsigned b) {
    char line[128];
    std::snprintf(line, sizeof line, format, address, a, b);
    return line;
}

TEST_F(Binding, PrintSelfWritesTheRequestAndEveryRow) {
    RequestDetail detail;
    // Interval 60 shows in the printout as interval=60000.
    detail.SetInterval(60).SetSampleType(3);
    auto request = FrameworkTest::Open("ZVTESTA", detail);
    ASSERT_TRUE(request);
    auto* table = static_cast<zev_zvtesta_agent*>(request->get());
    zev_zvtesta_data_t row = rowA("node1", "servlet/a", 7);
    std::memset(row.spare, 0, sizeof row.spare);  // a field that was never written
    ASSERT_EQ(table->AddData(&row, 1), 0u);

    // With the ZEVTTEST flags at 0, PrintSelf traces nothing.
    TAV6_SetFlags("ZEVTTEST", 0);
    {
        TAV6_Capture quiet;
        table->PrintSelf();
        EXPECT_TRUE(quiet.lines().empty());
    }
    // Flag 0x10 turns PrintSelf's lines on; TAV6_Configure(nullptr) then resets the trace settings
    // while the capture keeps what it took.
    TAV6_SetFlags("ZEVTTEST", 0x10);
    TAV6_Capture capture;
    table->PrintSelf();
    TAV6_Configure(nullptr);

    std::vector<std::string> printed;
    // Only lines from zev_zvtesta_base::PrintSelf are kept, so other traces during the call don't
    // count.
    for (const TAV6_CapturedLine& line : capture.lines())
        if (line.function == "zev_zvtesta_base::PrintSelf") printed.push_back(line.text);
    // The header carries the table's address, sequence number and handle. Char fields print padded
    // to their width, calls_x2 is 2×7=14, and allocSize is AllocationDefault's 20. The zeroed
    // spare prints as an empty string.
    std::vector<std::string> expected = {
        printf1("zev_zvtesta_base @%p <%u,%u>", static_cast<void*>(table),
                table->SequenceNumber(), table->Handle()),
        "\t::appl=ZEV,table=ZVTESTA,interval=60000,samptype=3",
        "\t_data {",
        "\t\tcount=1, allocated=" + std::to_string(table->NumRowsAllocated()) + ", allocSize=20",
        "\t\t{",
        "\t\toriginnode=\"" + padded("node1", 128) + "\"",
        "\t\tserver_nam=\"" + padded("server1", 256) + "\"",
        "\t\tnode_name=\"" + padded("host1", 256) + "\"",
        "\t\tsdate_time=\"1261214090000000\"",
        "\t\tint_time=60",
        "\t\tres_name=\"" + padded("servlet/a", 32) + "\"",
        "\t\tsummary=-1",
        "\t\tcalls=7",
        "\t\trte_calls=-1",
        "\t\tpct_busy=-1",
        "\t\tsize=-1",
        "\t\tiltype=4",
        "\t\tdummy_1=-1",
        "\t\tcalls_x2=14",
        "\t\tothers=-1",
        "\t\tspare=\"\"",
        "\t\t}",
        "}",
    };
    EXPECT_EQ(printed, expected);
}

TEST_F(Binding, InitRegistersTheTableAndPassesOnARefusal) {
    // Registration uses application and table joined by a dot.
    EXPECT_TRUE(FrameworkTest::IsRegistered("ZEV.ZVTESTA"));
    EXPECT_STREQ(zev_zvtesta_application, "ZEV");
    EXPECT_STREQ(zev_zvtesta_table, "ZVTESTA");
    EXPECT_STREQ(zev_zvtesta_ident, "@(#) AXO: ZEV.ZVTESTA, version: 0001 on 12/14/26 09:00:00");

    // Starts from a fresh framework and no table state, then makes registration of ZVTESTA refuse.
    FrameworkTest::Reset();
    forgetTables();
    FrameworkTest::FailRegistrationOf("ZVTESTA");
    // init returns the refusal code as its own result.
    EXPECT_EQ(zev_zvtesta_init(), VUAXO_RC_REGISTRATION_REFUSED);
    EXPECT_FALSE(FrameworkTest::IsRegistered("ZVTESTA"));
    // The manager is kept even so: a push finds no open request.
    ASSERT_NE(zev_zvtesta_static_manager.load(), nullptr);
    zev_zvtesta_data_t row = rowA("n", "a", 1);
    EXPECT_EQ(zev_zvtesta_manager::EventArrived(&row, 1), 0u);
}

TEST_F(Binding, TheKeywordTableListsTheExtraRowsThenValueRateAndPercentColumns) {
    struct Row {
        std::string column;
        int key;
        int kind;
    };
    std::vector<Row> rows;
    // The keyword table ends at the entry whose column is null.
    for (const ZEVAgent::_KeywordTable* k = zev_zvtesta_agent::KeywordTable; k->column; ++k)
        rows.push_back({k->column, k->sortKey, k->sortValueType});
    // hidden comes first, then the keyword columns in declaration order: value columns with kind
    // 0, rte_calls with kind 1 and pct_busy with kind 2.
    std::vector<Row> expected = {{"hidden", 310, 0}, {"summary", 17, 0},  {"calls", 65, 0},
                                 {"rte_calls", 65, 1}, {"pct_busy", 305, 2}, {"size", 62, 0}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].column, expected[i].column) << i;
        EXPECT_EQ(rows[i].key, expected[i].key) << i;
        EXPECT_EQ(rows[i].kind, expected[i].kind) << i;
    }
    // ZVTESTC has one keyword entry, followed at once by the null sentinel.
    EXPECT_EQ(zev_zvtestc_agent::KeywordTable[0].column, std::string("calls"));
    EXPECT_EQ(zev_zvtestc_agent::KeywordTable[1].column, nullptr);
}

// Compares the whole test group against its stored golden listing.
TEST_F(Binding, TheTestTablesEqualTheirGoldenListing) { expectGoldenListing(TestTables::group()); }

TEST_F(Binding, PrintSelfMasksASensitiveColumnThatTheRowKeeps) {
    auto request = FrameworkTest::Open("ZVTESTO", RequestDetail());
    ASSERT_TRUE(request);
    auto* table = static_cast<zev_zvtesto_agent*>(request->get());
    zev_zvtesto_data_t row;
    // Zeroing first leaves no stray bytes in the fields put does not fill.
    std::memset(&row, 0, sizeof row);
    put(row.res_name, sizeof row.res_name, "alpha");
    put(row.secret, sizeof row.secret, "hunter2");
    ASSERT_EQ(table->AddData(&row, 1), 0u);
    // The stored row keeps the secret as given; only the printout hides it.
    EXPECT_EQ(std::string(table->_get_value_secret(0), 7), "hunter2");

    TAV6_SetFlags("ZEVTTEST", 0x10);
    TAV6_Capture capture;
    table->PrintSelf();
    TAV6_Configure(nullptr);
    std::vector<std::string> printed;
    for (const TAV6_CapturedLine& line : capture.lines())
        if (line.function == "zev_zvtesto_base::PrintSelf") printed.push_back(line.text);
    // The secret prints as twelve asterisks, while res_name prints in full, padded to its 30-byte
    // width.
    EXPECT_NE(std::find(printed.begin(), printed.end(), "\t\tsecret=\"" + std::string(12, '*') + "\""),
              printed.end());
    EXPECT_NE(std::find(printed.begin(), printed.end(), "\t\tres_name=\"" + padded("alpha", 30) + "\""),
              printed.end());
    // No line of the printout holds the secret's text.
    for (const std::string& line : printed) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

}  // namespace
