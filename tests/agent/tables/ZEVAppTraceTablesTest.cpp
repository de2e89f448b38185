// The application trace tables over real trace files in a temporary AppTraceDirectory: the
// summary reader and the text routines, the trace-files table over a directory holding
// files, a directory, a link and a FIFO, the trace-records table's grouping, elapsed times,
// limits and invalid lines, and the row queues.
#include "AllocationFaults.h"
#include "AppTraceKit.h"
#include "GoldenListing.h"
#include "TraceFileFaults.h"
#include "tests/support/ConsoleAnswer.h"

#include "agent/runtime/ZEVCommandCause.h"
#include "agent/tables/ZEVAppTraceTables.h"
#include "agent/tables/ZEVEventsQueue.h"
#include "agent/tables/ZEVThreadsQueue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Records = std::vector<RecordRow>;

// "thread/time/level" of each row.
std::vector<std::string> shortRows(const std::vector<std::string>& rows) {
    // Reduces each row to "thread/time/level", e.g. "A/0/2", so the case tables compare just those
    // three fields.
    std::vector<std::string> out;
    for (const std::string& row : rows) {
        RecordRow r = recordOf(row);
        out.push_back(r.thread + "/" + std::to_string(r.time) + "/" + std::to_string(r.level));
    }
    return out;
}

std::string stampOf(long long milliseconds) {
    // The zeroed 17-byte buffer ends the string at the first zero, so the stamp has at most 16
    // characters.
    char stamp[17] = {0};
    ZEVTime time;
    time.convertFromJavaTime(milliseconds);
    time.getVUTime(stamp, sizeof stamp);
    return stamp;
}

class AppTraceTables : public AppTraceAgent {
protected:
    // A trace-files row as the table prepares it, with the summary of a file read in.
    zev_zevapptf_data_t summary(const std::string& name, int* result = nullptr) {
        // Every byte is set to blank, and the four integer columns to -1, before the reader runs.
        // A test can then tell the columns the reader left alone from those it wrote.
        zev_zevapptf_data_t row;
        std::memset(&row, ' ', sizeof row);
        row.int_time = row.trace_id = row.work_type = row.pid = -1;
        // The cases below expect 1 when the file could be opened and read, and 0 when it could
        // not.
        const int rc = zev_zevapptf_agent::getSummaryInfo(tracePath(name).c_str(), &row);
        if (result) *result = rc;
        return row;
    }
    // Cuts a fixed-width field, which need not end with a zero, and trims its blanks.
    static std::string text(const char* field, std::size_t width) { return trimmed(std::string(field, width)); }
};

// The whole group's table metadata is compared with the golden listing.
TEST_F(AppTraceTables, MetadataEqualsTheGoldenListing) { expectGoldenListing(ZEVAppTraceTables::group()); }

// ---- the summary reader and the text routines -----------------------------------------------

TEST_F(AppTraceTables, TheSummaryReaderFillsItsColumnsAndLeavesBlankFieldsAsTheyWere) {
    // One summary per case, with every column value the reader is expected to write.
    struct Case {
        const char* what;
        std::string name;
        std::string text;
        long long modified;
        std::string server, start, workName;
        int interval, traceId, workType, pid;
    };
    // Longer than the 256-wide server column, so the expected name is its first 256 characters.
    const std::string longName(2000, 'n');
    // Expected int_time is the modification time minus the start, in seconds: 160 − 100 = 60, and
    // 200 − 100 = 100. It is -1 when the file was modified before the start (50 < 100) or there is
    // no start. Undigited fields read as 0: modified 100 − 0 = 100. A start beyond the 64-bit
    // range is held at the range's edge, giving INT_MAX or -1. The trace id comes from the file
    // name's digits, so zev57.trc gives 57 and trace.trc gives 0.
    const std::vector<Case> cases = {
        {"the six fields", "zev57.trc", "srv#inst#100#2#wl#77\nt#1#1#0#c#m#o#p#u#a\n", 160, "srv", stampOf(100000), "wl",
         60, 57, 2, 77},
        {"a doubled # is one", "zev8.trc", "a##b#inst#100#2#w##l#77\n", 100, "a#b", stampOf(100000), "w#l", 0, 8, 2, 77},
        {"a blank field keeps its column", "zev9.trc", "srv# # #3# #5\n", 100, "srv", "", "", -1, 9, 3, 5},
        {"modified before the start", "zev10.trc", "srv#i#100#2#wl#77\n", 50, "srv", stampOf(100000), "wl", -1, 10,
         2, 77},
        {"a summary of 2000 characters is read whole", "zev11.trc", longName + "#i#100#4#wl#99\n", 200,
         longName.substr(0, 256), stampOf(100000), "wl", 100, 11, 4, 99},
        {"fewer fields fill what is there", "zev12.trc", "srv#i#100", 100, "srv", stampOf(100000), "", 0, 12, -1, -1},
        {"an empty file", "zev13.trc", "", 100, "", "", "", -1, 13, -1, -1},
        {"no digits before the ending", "trace.trc", "srv#i#x#y#wl#z\n", 100, "srv", stampOf(0), "wl", 100, 0, 0, 0},
        {"a start below the 64-bit range holds the elapsed time at its top", "zev14.trc",
         "s#i#-9999999999999999999#1#w#1\n", 100, "s", stampOf(-(LLONG_MAX / 1000) * 1000), "w", INT_MAX, 14, 1, 1},
        {"a start above the 64-bit range is after the change", "zev15.trc", "s#i#9999999999999999999#1#w#1\n", 100,
         "s", stampOf(LLONG_MAX / 1000 * 1000), "w", -1, 15, 1, 1},
        {"an elapsed time past the int range holds at its top", "zev16.trc", "s#i#-3000000000#1#w#1\n", 100, "s",
         stampOf(-3000000000LL * 1000), "w", INT_MAX, 16, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third argument is the file's modification time in seconds. sdate_time is then
        // expected as that time converted to milliseconds.
        writeTrace(c.name, c.text, c.modified);
        int rc = 0;
        zev_zevapptf_data_t row = summary(c.name, &rc);
        // Even an empty file or one with only three fields gives 1; fields that are missing leave
        // their columns as prepared.
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(text(row.server_nam, sizeof row.server_nam), c.server);
        EXPECT_EQ(text(row.sdate_time, sizeof row.sdate_time), stampOf(c.modified * 1000));
        EXPECT_EQ(text(row.st_time, sizeof row.st_time), c.start);
        EXPECT_EQ(text(row.work_nm1, sizeof row.work_nm1), c.workName);
        EXPECT_EQ(row.int_time, c.interval);
        EXPECT_EQ(row.trace_id, c.traceId);
        EXPECT_EQ(row.work_type, c.workType);
        EXPECT_EQ(row.pid, c.pid);
        // Columns the summary does not set stay as prepared.
        EXPECT_EQ(std::string(row.originnode, sizeof row.originnode), std::string(128, ' '));
        EXPECT_EQ(std::string(row.node_name, sizeof row.node_name), std::string(128, ' '));
    }
}

// zev4.trc is never written, zev5.trc is a link and zev6.trc is a FIFO. Each must give rc 0 and
// exactly one message 30 naming YLT_FOPEN. A FIFO with no writer would block a plain open for
// reading, so the loop only ends if the reader does not wait on it.
TEST_F(AppTraceTables, AFileThatCannotBeReadGivesNoSummaryAndMessage30) {
    ASSERT_EQ(0, symlink("/dev/zero", tracePath("zev5.trc").c_str()));
    ASSERT_EQ(0, mkfifo(tracePath("zev6.trc").c_str(), 0600));
    for (const char* name : {"zev4.trc", "zev5.trc", "zev6.trc"}) {
        SCOPED_TRACE(name);
        // Counting messages first lets each case check only what its own call logged.
        const std::size_t before = messages().size();
        int rc = 1;
        summary(name, &rc);
        EXPECT_EQ(rc, 0);
        std::vector<std::string> logged = messages();
        ASSERT_EQ(logged.size(), before + 1);
        EXPECT_EQ(logged.back().find("ZEV0030E Operation failed: YLT_FOPEN"), 0u) << logged.back();
    }
}

TEST_F(AppTraceTables, TheTextRoutinesSplitDecodeAndEncodeFields) {
    using A = zev_zevapptr_agent;
    // A doubled # stands for a literal # and is skipped. In "a###b#c" the pair at 1–2 is passed
    // over, so the single # at 3 is found. "a##b" and "##" hold no single #, so they give -1.
    EXPECT_EQ(A::index("a###b#c", '#'), 3);
    EXPECT_EQ(A::index("a##b", '#'), -1);
    EXPECT_EQ(A::index("##", '#'), -1);
    EXPECT_EQ(A::index("ab#c", '#'), 2);
    // The string form returns where the first match starts: "abd" in "abcabd" starts at 3.
    EXPECT_EQ(A::index("abcabd", "abd"), 3);
    EXPECT_EQ(A::index("abc", "x"), -1);
    // decode trims the blanks on both sides and turns ## into #; a field of blanks decodes to "".
    EXPECT_STREQ(A::decode("  abc##def  "), "abc#def");
    EXPECT_STREQ(A::decode(" "), "");
    EXPECT_EQ(A::decode(nullptr), nullptr);
    // encode is the reverse: # becomes ##, the text is trimmed, and an empty text becomes one
    // blank, the form of a blank field in a summary.
    EXPECT_STREQ(A::encode("a#b"), "a##b");
    EXPECT_STREQ(A::encode(""), " ");
    EXPECT_STREQ(A::encode("  x  "), "x");
    EXPECT_EQ(A::encode(nullptr), nullptr);
    // substring takes from the start index up to, not including, the end index: (1, 3) of "abcdef"
    // is "bc".
    EXPECT_STREQ(A::substring("abcdef", 2), "cdef");
    EXPECT_STREQ(A::substring("abcdef", 1, 3), "bc");
    const char* same = "abc";
    // An end before the start gives back the input pointer itself, not a copy.
    EXPECT_EQ(A::substring(same, 2, 1), same);
    // Only leading blanks and tabs are dropped; the trailing blank stays.
    EXPECT_STREQ(A::skipIndent(" \t x "), "x ");
    char trailing[] = "ab \t ";
    // trim works in place on trailing blanks and tabs, but a text of one blank is left as it is.
    EXPECT_STREQ(A::trim(trailing), "ab");
    char blank[] = " ";
    EXPECT_STREQ(A::trim(blank), " ");
    const std::string longText(2000, 'x');
    // However long the input, substring and decode give at most 511 characters.
    EXPECT_EQ(std::strlen(A::substring(longText.c_str(), 0)), 511u);
    EXPECT_EQ(std::strlen(A::decode(longText.c_str())), 511u);
}

// ---- ZEVAPPTF ----------------------------------------------------------------------------

class TraceFilesTable : public AppTraceTables {
protected:
    // Opens ZEVAPPTF with the given conditions and takes one sample. A failed open is recorded by
    // EXPECT_TRUE and gives no rows.
    std::vector<std::string> fileRows(RequestDetail detail = RequestDetail()) {
        auto request = FrameworkTest::Open("ZEVAPPTF", detail);
        EXPECT_TRUE(request && request->TakeSample());
        return request ? request->Rows() : std::vector<std::string>();
    }
    static std::string nameOf(const std::string& path) { return fs::path(path).filename().string(); }
};

// Besides zev123.trc, the folder holds a file named only ".trc", a directory, a ".bak" name, a
// link and a FIFO. Only the regular zev123.trc may become a row.
TEST_F(TraceFilesTable, OnlyRegularTraceFilesAreListedAsGoldenRows) {
    writeTrace("zev123.trc",
               "server1#inst#1700000000#1#/shop/cart#4711\n" + traceRecord("WebContainer : 0", "1700000000100", 1) +
                   "##\n",
               1700000090);
    writeTrace(".trc", "x#i#1#1#w#1\n");
    fs::create_directory(tracePath("d.trc"));
    writeTrace("x.trc.bak", "x#i#1#1#w#1\n");
    ASSERT_EQ(0, symlink(tracePath("zev123.trc").c_str(), tracePath("zev5.trc").c_str()));
    ASSERT_EQ(0, mkfifo(tracePath("zev6.trc").c_str(), 0600));

    RequestDetail detail;
    // The ORIGINNODE condition's value is written into the row's originnode column.
    detail.AddTextPredicate("ORIGINNODE", INTF_EQ, "server1:host:ZEVB");
    std::vector<std::string> rows = fileRows(detail);
    ASSERT_EQ(rows.size(), 1u);
    // Built in row order, one column at a time: fixed-width texts padded with blanks, stamps from
    // stampOf, and integer columns as raw four-byte values.
    const std::string golden = padded("server1:host:ZEVB", 128) + padded("server1", 256) + padded(systemName, 128) +
                               stampOf(1700000090000LL) + std::string("\x5a\x00\x00\x00", 4) +
                               std::string("\x7b\x00\x00\x00", 4) + stampOf(1700000000000LL) +
                               std::string("\x01\x00\x00\x00", 4) + padded("/shop/cart", 128) +
                               std::string("\x67\x12\x00\x00", 4);
    // Hex text is compared so a mismatch shows which bytes differ.
    EXPECT_EQ(hex(rows[0]), hex(golden));
    // The entries that were passed over are not errors, so nothing is logged.
    EXPECT_TRUE(messages().empty());

    // Without an ORIGINNODE condition originnode is blank.
    rows = fileRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, 128), std::string(128, ' '));
    // Only the originnode column depends on the condition; every byte from offset 128 on is the
    // same.
    EXPECT_EQ(rows[0].substr(128), golden.substr(128));
}

// Three trace files and notes.txt. With flag 0 only the three zevN.trc paths come back; with flag
// 1 all six entries do, "." and ".." included.
TEST_F(TraceFilesTable, TheDirectoryIsReadTheSameWithOrWithoutItsSlash) {
    for (int i = 1; i <= 3; ++i) writeTrace("zev" + std::to_string(i) + ".trc", "s#i#1#1#w#1\n");
    writeTrace("notes.txt", "");
    std::vector<std::string> plain = zev_zevapptf_agent::readDirectory(traces.c_str(), 0);
    std::vector<std::string> slashed = zev_zevapptf_agent::readDirectory((traces + "/").c_str(), 0);
    EXPECT_EQ(plain, slashed);
    ASSERT_EQ(plain.size(), 3u);
    // Each path is the directory, one slash and the name, even when the directory was given with
    // its own slash.
    for (const std::string& path : plain) EXPECT_EQ(path.rfind(traces + "/zev", 0), 0u) << path;
    // Every entry on demand, the others included.
    EXPECT_EQ(zev_zevapptf_agent::readDirectory(traces.c_str(), 1).size(), 6u);  // ".", "..", notes.txt
}

TEST_F(TraceFilesTable, ARowLimitHandsOnTheFirstReadableFilesInDirectoryOrder) {
    for (int i = 1; i <= 5; ++i)
        writeTrace("zev" + std::to_string(i) + ".trc", "s" + std::to_string(i) + "#i#1#1#w#1\n");
    std::vector<std::string> order = zev_zevapptf_agent::readDirectory(traces.c_str(), 0);
    ASSERT_EQ(order.size(), 5u);
    // The first file in directory order cannot be read: the next two make the rows.
    chmod(order[0].c_str(), 0);
    const bool unreadable = access(order[0].c_str(), R_OK) != 0;  // not so for root
    RequestDetail detail;
    detail.AddParma("TOP;ROWS;2");
    std::vector<std::string> rows = fileRows(detail);
    ASSERT_EQ(rows.size(), 2u);
    // If the first file in directory order was skipped, the two rows are the second and third
    // files; otherwise they are the first and second.
    const std::size_t first = unreadable ? 1 : 0;
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(integerAt(rows[i], 532), std::stoi(nameOf(order[first + i]).substr(3))) << i;
    // Without a limit every readable file is listed: 4 when one file was unreadable, else 5.
    EXPECT_EQ(fileRows().size(), unreadable ? 4u : 5u);
}

// Removing the folder itself must give no rows and exactly one YLT_OPENDIR message.
TEST_F(TraceFilesTable, AnUnreadableDirectoryGivesNoRowsAndMessage30) {
    fs::remove_all(traces);
    EXPECT_TRUE(fileRows().empty());
    std::vector<std::string> logged = messages();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].find("ZEV0030E Operation failed: YLT_OPENDIR"), 0u) << logged[0];
}

// zev42.trc names "server1 " and zev43.trc names "a##b". Deleting 42 returns 0 and removes its
// file. Deleting 43 returns 107 and keeps it, so one row remains.
TEST_F(TraceFilesTable, ADeletedTraceLeavesTheTableAndDeleteTraceReadsTheSummaryWithThisReader) {
    auto server = makeServer("server1", ZEVApplicationServerBase::Running);
    writeTrace("zev42.trc", "server1 #inst#100#1#wl#1\n" + traceRecord("t", "100000", 3) + "##\n");
    writeTrace("zev43.trc", "a##b#inst#100#1#wl#1\n##\n");
    EXPECT_EQ(fileRows().size(), 2u);
    // The trailing blank of the name does not count; "a##b" names the server "a#b".
    EXPECT_EQ(server->processDeleteAppTrace(42), 0u);
    EXPECT_EQ(server->processDeleteAppTrace(43), 107u);
    std::vector<std::string> rows = fileRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(integerAt(rows[0], 532), 43);
    // The server column (offset 128, width 256) shows the decoded name a#b.
    EXPECT_EQ(trimmed(rows[0].substr(128, 256)), "a#b");
}

// ---- ZEVAPPTR ----------------------------------------------------------------------------

const std::string Summary = "server1#inst#1700000000#1#/shop/cart#4711\n";

// Records B(1), A(2), B(3). Ascending order groups thread A before B, and keeps file order within
// a thread. A PARMA without ORDER;ASC reverses the thread order. ROWS;2 stops after two rows. The
// time is 0 in every row because no exit matches an entry.
TEST_F(AppTraceTables, RecordsComeGroupedByThreadInTheRequestedOrder) {
    writeTrace("zev7.trc", Summary + traceRecord("B", "1700000000001", 3, 1) + traceRecord("A", "1700000000002", 3, 2) +
                               traceRecord("B", "1700000000003", 3, 3) + "##\n");
    struct Case {
        const char* what;
        std::string parma;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"no PARMA: ascending", "", {"A/0/2", "B/0/1", "B/0/3"}},
        {"a PARMA without ORDER;ASC: descending", "TOP;ROWS;10", {"B/0/1", "B/0/3", "A/0/2"}},
        {"ORDER;ASC", "TOP;ORDER;ASC", {"A/0/2", "B/0/1", "B/0/3"}},
        {"ROWS 2 counts the rows handed on", "TOP;ROWS;2;ORDER;ASC", {"A/0/2", "B/0/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shortRows(recordRows(7, c.parma)), c.rows);
    }
}

TEST_F(AppTraceTables, ARecordRowIsGolden) {
    writeTrace("zev8.trc", Summary + traceRecord("WebContainer : 0", "1700000000100", 1, 2, "com.shop.Cart", "doGet",
                                                 "(id=##1)") +
                               traceRecord("WebContainer : 0", "1700000000350", 2, 2, "com.shop.Cart", "doGet", " ") +
                               "##\n",
               1700000090);
    RequestDetail detail;
    // Both conditions are chained on one detail: the originnode to show, and which file to read.
    detail.AddTextPredicate("ORIGINNODE", INTF_EQ, "server1:host:ZEVB").AddIntegerPredicate("TRACE_ID", INTF_EQ, 8);
    auto request = FrameworkTest::Open("ZEVAPPTR", detail);
    ASSERT_TRUE(request && request->TakeSample());
    ASSERT_EQ(request->RowCount(), 2);
    // Copies the int's bytes in host order, the form the row stores its integer columns in.
    auto int32 = [](int v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // Only the stamp, elapsed time, event and parms differ between the two rows; every other
    // column is the same.
    auto golden = [&](long long time, int elapsed, int event, const std::string& parms) {
        return padded("server1:host:ZEVB", 128) + padded("server1", 256) + padded(systemName, 128) + stampOf(time) +
               int32(0) + int32(8) + padded("WebContainer : 0", 128) + int32(elapsed) + int32(2) +
               padded("com.shop.Cart", 128) + padded("doGet", 128) + int32(event) + padded("Cart@1a2b", 128) +
               padded(parms, 128) + padded("alice", 128) + padded("0x1a2b", 16) + int32(4711);
    };
    // The entry's "(id=##1)" decodes to "(id=#1)". The exit's elapsed time is 1700000000350 −
    // 1700000000100 = 250, and its blank parms decode to "".
    EXPECT_EQ(hex(request->Row(0)), hex(golden(1700000000100LL, 0, 1, "(id=#1)")));
    EXPECT_EQ(hex(request->Row(1)), hex(golden(1700000000350LL, 250, 2, "")));
}

// Exits 2 and 5 match the open entry of events 1 and 4 with the same thread, level and method.
// Example: ...999500 to ...000700 is 1200 ms. In the fourth case, entries at 100 and 150 match the
// exits at 200 and 260 oldest first, giving 100 and 110. Event 3 stands alone, shows 0, and does
// not close an entry.
TEST_F(AppTraceTables, ExitsShowTheElapsedTimeOfTheirEntry) {
    struct Case {
        const char* what;
        std::string records;
        Records expected;  // thread, time, event, level, method
    };
    const std::vector<Case> cases = {
        {"an entry at ...999500 and its exit at ...000700",
         traceRecord("t", "1699999999500", 1) + traceRecord("t", "1700000000700", 2),
         {{"t", 0, 1, 0, "doGet"}, {"t", 1200, 2, 0, "doGet"}}},
        {"a 2000 s interval keeps its true length",
         traceRecord("t", "1700000000000", 4) + traceRecord("t", "1700002000000", 5),
         {{"t", 0, 4, 0, "doGet"}, {"t", 2000000, 5, 0, "doGet"}}},
        {"an unmatched exit, another level, another method",
         traceRecord("t", "1700000000000", 1, 1) + traceRecord("t", "1700000000010", 2, 2) +
             traceRecord("t", "1700000000020", 2, 1, "com.shop.Cart", "doPost") +
             traceRecord("t", "1700000000030", 2, 1),
         {{"t", 0, 1, 1, "doGet"}, {"t", 0, 2, 2, "doGet"}, {"t", 0, 2, 1, "doPost"}, {"t", 30, 2, 1, "doGet"}}},
        {"the oldest open entry matches first; a single event is 0",
         traceRecord("t", "100", 1) + traceRecord("t", "150", 1) + traceRecord("t", "170", 3) +
             traceRecord("t", "200", 2) + traceRecord("t", "260", 2),
         {{"t", 0, 1, 0, "doGet"}, {"t", 0, 1, 0, "doGet"}, {"t", 0, 3, 0, "doGet"}, {"t", 100, 2, 0, "doGet"},
          {"t", 110, 2, 0, "doGet"}}},
        {"entries of other threads do not match", traceRecord("a", "100", 1) + traceRecord("b", "300", 2),
         {{"a", 0, 1, 0, "doGet"}, {"b", 0, 2, 0, "doGet"}}},
        {"a time under six characters is its whole value", traceRecord("t", "42", 3), {{"t", 0, 3, 0, "doGet"}}},
        {"event 6, a missing separator, the end marker and a last line without its end give no row",
         traceRecord("t", "100", 6) + "t#100#3#0\n##\n" + "t#1#3#0#c#m#o#p#u#a",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTrace("zev9.trc", Summary + c.records);
        Records got;
        for (const std::string& row : recordRows(9)) got.push_back(recordOf(row));
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].thread, c.expected[i].thread) << i;
            EXPECT_EQ(got[i].time, c.expected[i].time) << i;
            EXPECT_EQ(got[i].event, c.expected[i].event) << i;
            EXPECT_EQ(got[i].level, c.expected[i].level) << i;
            EXPECT_EQ(got[i].method, c.expected[i].method) << i;
        }
    }
    // The time column of a record is its milliseconds modulo 1 000 000.
    writeTrace("zev9.trc", Summary + traceRecord("t", "1700000123456", 3) + traceRecord("t", "1700000123456", 1) +
                               traceRecord("t", "1700000123999", 2));
    // The exit at ...123999 matches the entry at ...123456, giving 543; the event-3 record in the
    // same millisecond takes no part.
    EXPECT_EQ(recordOf(recordRows(9)[2]).time, 543);
}

// ROWS bounds the records looked at, so three bad lines use up a limit of 3 before the valid
// record is reached. Without PARMA at most 5000 rows come. The reader stops after 5001 lines, the
// summary's included, so the record that follows 5000 junk lines never shows. Only 1024 threads
// are kept.
TEST_F(AppTraceTables, LimitsBoundTheRecordsLookedAtAndTheRowsHandedOn) {
    struct Case {
        const char* what;
        std::function<std::string()> records;
        std::string parma;
        std::size_t rows;
    };
    // Concatenates the lines made for indexes 0 to count − 1.
    auto many = [](int count, const std::function<std::string(int)>& line) {
        std::string text;
        for (int i = 0; i < count; ++i) text += line(i);
        return text;
    };
    const std::vector<Case> cases = {
        {"ROWS 3 gives 3 rows", [&] { return many(10, [](int i) { return traceRecord("t", std::to_string(i), 3); }); },
         "TOP;ROWS;3", 3},
        {"ROWS 3 looks at the first 3 records only",
         [&] { return "bad\nbad\nbad\n" + traceRecord("t", "1", 3); }, "TOP;ROWS;3", 0},
        {"without PARMA 5000 rows at most",
         [&] { return many(5005, [](int i) { return traceRecord("t", std::to_string(i), 3); }); }, "", 5000},
        {"records after line 5001 never show",
         [&] { return many(5000, [](int) { return std::string("junk\n"); }) + traceRecord("t", "1", 3); }, "", 0},
        {"a summary-only file gives none", [] { return std::string(); }, "", 0},
        {"a record of 3000 characters is one row",
         [] { return traceRecord("t", "1", 3, 0, "c", "m", std::string(3000, 'p')) + traceRecord("t", "2", 3); }, "",
         2},
        {"a 1025th thread is not kept",
         [&] { return many(1025, [](int i) { return traceRecord("t" + std::to_string(10000 + i), "1", 3); }); },
         "TOP;ROWS;2000;ORDER;ASC", 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTrace("zev11.trc", Summary + c.records());
        EXPECT_EQ(recordRows(11, c.parma).size(), c.rows);
    }
    // The long record's fields are cut at their columns.
    writeTrace("zev11.trc", Summary + traceRecord("t", "1", 3, 0, "c", "m", std::string(3000, 'p')));
    std::vector<std::string> rows = recordRows(11);
    ASSERT_EQ(rows.size(), 1u);
    // By the golden layout the parms column starts at 1060, 128 wide. The 16-wide column after the
    // user column starts at 1316, which shows the long field did not shift the later ones.
    EXPECT_EQ(rows[0].substr(1060, 128), std::string(128, 'p'));
    EXPECT_EQ(trimmed(rows[0].substr(1316, 16)), "0x1a2b");
}

TEST_F(AppTraceTables, ThreadNamesAreKeptAtTheirColumnsWidth) {
    // Both names are 129 characters and differ only in the last one, which the 128-wide thread
    // column drops.
    const std::string longA = std::string(128, 'x') + "A", longB = std::string(128, 'x') + "B";
    writeTrace("zev12.trc", Summary + traceRecord(longB, "1", 1) + traceRecord(longA, "2", 2));
    std::vector<std::string> rows = recordRows(12);
    // Both names are the same thread in their first 128 characters: the exit matches.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(recordOf(rows[0]).thread, std::string(128, 'x'));
    // Cut to 128 characters the names are equal, so the exit at 2 matches the entry at 1: 2 − 1 =
    // 1.
    EXPECT_EQ(recordOf(rows[1]).time, 1);
    // A name cut where it has a blank keeps that blank, which its column does not show: its
    // records are still its thread's rows.
    writeTrace("zev12.trc", Summary + traceRecord(std::string(127, 'x') + " y", "1", 3, 1) + traceRecord("a", "2", 3, 2));
    rows = recordRows(12);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(recordOf(rows[0]).level, 2);
    EXPECT_EQ(recordOf(rows[1]).level, 1);
    // The thread column starts at 536, right after the two integers at 528 and 532.
    EXPECT_EQ(rows[1].substr(536, 128), std::string(127, 'x') + " ");
}

TEST_F(AppTraceTables, NoFileOrNoRegularFileGivesNoRowsAndNoHang) {
    writeTrace("zev20.trc", Summary + traceRecord("t", "1", 3));
    ASSERT_EQ(0, symlink(tracePath("zev20.trc").c_str(), tracePath("zev5.trc").c_str()));
    ASSERT_EQ(0, mkfifo(tracePath("zev6.trc").c_str(), 0600));
    fs::create_directory(tracePath("zev7.trc"));
    // zev0.trc holds a record, so the GT case returning nothing shows that a non-EQ condition does
    // not fall back to the file of id 0.
    writeTrace("zev0.trc", Summary + traceRecord("t", "1", 3));
    writeTrace("zev13.trc", "");
    struct Case {
        const char* what;
        std::function<std::vector<std::string>()> rows;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"a link", [&] { return recordRows(5); }, 0},
        {"a FIFO", [&] { return recordRows(6); }, 0},
        {"a directory", [&] { return recordRows(7); }, 0},
        {"no file", [&] { return recordRows(99); }, 0},
        {"an empty file", [&] { return recordRows(13); }, 0},
        {"the regular file", [&] { return recordRows(20); }, 1},
        {"a TRACE_ID other than EQ names no file",
         [&] {
             RequestDetail detail;
             detail.AddIntegerPredicate("TRACE_ID", INTF_GT, 19);
             auto request = FrameworkTest::Open("ZEVAPPTR", detail);
             EXPECT_TRUE(request && request->TakeSample());
             return request->Rows();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rows().size(), c.count);
    }
}

// ---- opens and reads that fail ----------------------------------------------------------------

// The first parameter of each message 30 logged from the `before`-th message on (another
// message whole), each checked to name the place of its caller, `source`, not a helper's.
std::vector<std::string> failedCalls(const std::vector<std::string>& logged, const std::vector<std::string>& sources,
                                     std::size_t before, const std::string& source) {
    // Messages other than 30 are kept whole, so a stray message makes the compare fail. For
    // message 30 the text between the prefix and the last ": " is kept: "ZEV0030E Operation
    // failed: read /t/zev6.trc: ..." gives "read /t/zev6.trc".
    const std::string failed = "ZEV0030E Operation failed: ";
    std::vector<std::string> named;
    for (std::size_t i = before; i < logged.size(); ++i) {
        if (logged[i].rfind(failed, 0) != 0) {
            named.push_back(logged[i]);
            continue;
        }
        named.push_back(logged[i].substr(failed.size(), logged[i].rfind(": ") - failed.size()));
        // `sources` runs in step with `logged`; a message without a recorded place compares as ""
        // and fails.
        EXPECT_EQ(i < sources.size() ? sources[i] : "", source) << logged[i];
    }
    return named;
}

// A read of a trace file, or of the trace folder, that fails as a failing disk fails it loses
// the rows still to come: the answer shows the rows read before, ends with an ERROR line (so
// zevctl exits 1), and message 30 names the call that failed and its file or folder, at the
// table's place. A failure past what a request looks at loses nothing, nor does a file that is
// not there (it holds no rows to show), a filter that drops rows or a row limit.
TEST_F(AppTraceTables, AReadThatFailsEndsTheAnswerWithAnErrorLine) {
    // Three records, then one that runs on past the first read of any reader.
    writeTrace("zev6.trc", Summary + traceRecord("t", "1", 3) + traceRecord("t", "2", 3) + traceRecord("t", "3", 3) +
                               traceRecord("t", "4", 3, 0, "c", "m", std::string(2000000, 'p')) + "##\n");
    // zev7.trc has one record, and zev8.trc has a summary but no records.
    writeTrace("zev7.trc", Summary + traceRecord("t", "1", 3) + "##\n");
    writeTrace("zev8.trc", Summary + "##\n");
    using TraceFileFaults::Read;
    using TraceFileFaults::ReadDir;
    const std::string notRead = "ERROR the table could not read all of its data";
    struct Case {
        const char* what;
        TraceFileFaults::Call call;
        std::string path;
        long long from;
        std::string request;
        std::string last;
        int failed;          // calls that failed
        std::string named;   // what message 30 names; empty: no message
        const char* source;  // the place message 30 names
    };
    const std::string records = "QUERY ZEVAPPTR WHERE TRACE_ID EQ 6";
    const std::string readOf6 = "read " + tracePath("zev6.trc");
    const std::string listing = "readdir " + traces + "/";
    const char* const apptf = "ZEVAPPTFTable";
    const char* const apptr = "ZEVAPPTRTable";
    // For Read, `from` is a byte offset. At 1 the first read, at offset 0, passes and takes the
    // summary and three records. The next read fails, leaving 3 rows. With ROWS;3 the limit is
    // reached first, so the answer is OK and nothing is logged. ZEVAPPTF reads only the first
    // block of each file, so a fault from byte 1 is never hit. A listing that fails after four
    // entries, once ROWS;1 is met, is still logged but the answer stays OK.
    const std::vector<Case> cases = {
        {"a record's read fails", Read, tracePath("zev6.trc"), 1, records, notRead + " (3 rows)", 1, readOf6, apptr},
        {"the summary's read fails", Read, tracePath("zev6.trc"), 0, records, notRead + " (0 rows)", 1, readOf6,
         apptr},
        {"a failure past the records ROWS looks at", Read, tracePath("zev6.trc"), 1,
         records + " AND PARMA EQ TOP;ROWS;3", "OK 3 rows", 1, "", apptr},
        {"a summary that cannot be read loses its file's row", Read, tracePath("zev6.trc"), 0, "QUERY ZEVAPPTF",
         notRead + " (2 rows)", 1, readOf6, apptf},
        {"the trace-files table reads the summaries only", Read, tracePath("zev6.trc"), 1, "QUERY ZEVAPPTF",
         "OK 3 rows", 0, "", apptf},
        {"the folder's listing fails", ReadDir, traces, 0, "QUERY ZEVAPPTF", notRead + " (0 rows)", 1, listing,
         apptf},
        {"a listing that fails after the row limit is reached", ReadDir, traces, 4,
         "QUERY ZEVAPPTF WHERE PARMA EQ TOP;ROWS;1", "OK 1 rows", 1, listing, apptf},
        {"another file's reads fail", Read, tracePath("zev8.trc"), 0, "QUERY ZEVAPPTR WHERE TRACE_ID EQ 7",
         "OK 1 rows", 0, "", apptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = messages().size();
        std::vector<std::string> lines;
        {
            // Armed only for this one request; the destructor disarms before the next case or the
            // checks below.
            TraceFileFaults::Failing failing(c.call, c.path, c.from);
            lines = zevtest::consoleAnswer(c.request);
            // Read inside the scope, where the count still belongs to this arming.
            EXPECT_EQ(TraceFileFaults::failures(), c.failed);
        }
        ASSERT_FALSE(lines.empty());
        // The last line is ERROR with the rows kept when rows were lost, else OK with the count.
        EXPECT_EQ(lines.back(), c.last);
        EXPECT_EQ(failedCalls(messages(), messageSources(), before, c.source),
                  c.named.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.named});
    }

    // Nothing failed, nothing lost: no file, no TRACE_ID (the file of id 0), an empty file, a
    // filter that keeps no row, a row limit.
    for (const char* whole : {"QUERY ZEVAPPTR WHERE TRACE_ID EQ 99", "QUERY ZEVAPPTR",
                                     "QUERY ZEVAPPTR WHERE TRACE_ID EQ 8",
                                     "QUERY ZEVAPPTR WHERE TRACE_ID EQ 7 AND THREAD EQ nosuch",
                                     "QUERY ZEVAPPTR WHERE TRACE_ID EQ 6 AND PARMA EQ TOP;ROWS;2"}) {
        // None of these reads fails, so each answer must end with an OK line.
        SCOPED_TRACE(whole);
        const std::vector<std::string> lines = zevtest::consoleAnswer(whole);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("OK ", 0), 0u) << lines.back();
    }
}

// A trace file or the trace folder that cannot be had for a cause that passes (no descriptor
// or memory to spare, a failing disk, a call cut short or that would wait, a network folder
// that timed out, went stale or lost its server) still holds its rows: the answer ends with an
// ERROR line, and message 30 names what failed. One that is gone meanwhile, or that the reader
// refuses (a link, no regular file, no permission, no folder), holds none to show: the answer
// stays OK. Each road, over each errno.
TEST_F(AppTraceTables, AFileOrFolderThatCannotBeHadNowLosesRowsAndOneGoneOrRefusedDoesNot) {
    writeTrace("zev6.trc", Summary + traceRecord("t", "1", 3) + "##\n");
    writeTrace("zev7.trc", Summary + traceRecord("t", "1", 3) + "##\n");
    writeTrace("zev8.trc", Summary + "##\n");
    const std::string notRead = "ERROR the table could not read all of its data";
    const std::string six = tracePath("zev6.trc");
    const char* const apptf = "ZEVAPPTFTable";
    const char* const apptr = "ZEVAPPTRTable";
    struct Road {
        const char* what;
        TraceFileFaults::Call call;
        std::string path;
        long long from;
        std::string request;
        std::string lostLast, keptLast;    // the answer's last line when rows are lost / not
        std::string lostNamed, keptNamed;  // what message 30 names then; empty: no message
        const char* source;                // the place message 30 names
    };
    using namespace TraceFileFaults;
    // For the trace-files table a passing fault costs zev6's row (2 rows and ERROR), while a gone
    // or refused file is simply left out (OK 2 rows). A listed entry whose kind cannot be had
    // passes to the open when the cause passes (3 rows); otherwise the entry is skipped. On the
    // records' summary, `from` 1 lets the records table's own open of zev6 through and fails the
    // next open, whose YLT_FOPEN message carries the trace-files table's place.
    const std::vector<Road> roads = {
        {"a listed file's open", Open, six, 0, "QUERY ZEVAPPTF", notRead + " (2 rows)", "OK 2 rows", "YLT_FOPEN",
         "YLT_FOPEN", apptf},
        {"a listed file's status", Status, six, 0, "QUERY ZEVAPPTF", notRead + " (2 rows)", "OK 2 rows", "YLT_FOPEN",
         "YLT_FOPEN", apptf},
        // An entry whose kind cannot be had now is left to the open, which finds a trace file.
        {"a listed entry's kind", LinkStatus, six, 0, "QUERY ZEVAPPTF", "OK 3 rows", "OK 2 rows", "", "", apptf},
        {"the folder's open", OpenDir, traces, 0, "QUERY ZEVAPPTF", notRead + " (0 rows)", "OK 0 rows",
         "YLT_OPENDIR", "YLT_OPENDIR", apptf},
        {"the records' file's open", Open, six, 0, "QUERY ZEVAPPTR WHERE TRACE_ID EQ 6", notRead + " (0 rows)",
         "OK 0 rows", "open " + six, "", apptr},
        {"the records' file's status", Status, six, 0, "QUERY ZEVAPPTR WHERE TRACE_ID EQ 6", notRead + " (0 rows)",
         "OK 0 rows", "open " + six, "", apptr},
        {"the open of the records' summary", Open, six, 1, "QUERY ZEVAPPTR WHERE TRACE_ID EQ 6",
         notRead + " (0 rows)", "OK 0 rows", "YLT_FOPEN", "YLT_FOPEN", apptf},
    };
    struct Error {
        int number;
        bool rowsHeldBack;
    };
    // Errors marked true are causes that pass, so rows are held back. The others mean a file that
    // is gone or refused, and lose nothing.
    const std::vector<Error> errors = {
        {EMFILE, true},    {ENFILE, true}, {ENOMEM, true},   {EIO, true},     {EINTR, true},  {EAGAIN, true},
        {ETIMEDOUT, true}, {ESTALE, true}, {ENOTCONN, true}, {ENOENT, false}, {ELOOP, false}, {EINVAL, false},
        {EACCES, false},   {EPERM, false}, {ENOTDIR, false},
    };
    for (const Road& road : roads) {
        for (const Error& error : errors) {
            SCOPED_TRACE(std::string(road.what) + ", " + std::strerror(error.number));
            const std::size_t before = messages().size();
            std::vector<std::string> lines;
            {
                TraceFileFaults::Failing failing(road.call, road.path, road.from, error.number);
                lines = zevtest::consoleAnswer(road.request);
                // Each request makes the armed call exactly once in every road.
                EXPECT_EQ(TraceFileFaults::failures(), 1);
            }
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), error.rowsHeldBack ? road.lostLast : road.keptLast);
            const std::string& named = error.rowsHeldBack ? road.lostNamed : road.keptNamed;
            EXPECT_EQ(failedCalls(messages(), messageSources(), before, road.source),
                      named.empty() ? std::vector<std::string>{} : std::vector<std::string>{named});
        }
    }
}

// DeleteTrace of a file that opened but whose summary could not be read says so, not that the
// file could not be opened.
TEST_F(AppTraceTables, DeleteTraceOfASummaryThatCannotBeReadSaysWhatHappened) {
    // Failing the first read of zev44.trc lets the open succeed but loses the summary. Deletion
    // returns 107 and keeps the file, and logs message 30 for the read and then message 70.
    auto server = makeServer("server1", ZEVApplicationServerBase::Running);
    writeTrace("zev44.trc", "server1#inst#100#1#wl#1\n##\n");
    const std::size_t before = messages().size();
    {
        TraceFileFaults::Failing failing(TraceFileFaults::Read, tracePath("zev44.trc"), 0);
        EXPECT_EQ(server->processDeleteAppTrace(44), 107u);
    }
    EXPECT_TRUE(fs::exists(tracePath("zev44.trc")));
    const std::vector<std::string> logged = messages();
    ASSERT_EQ(logged.size(), before + 2);
    EXPECT_EQ(logged[before].rfind("ZEV0030E Operation failed: read " + tracePath("zev44.trc") + ": ", 0), 0u)
        << logged[before];
    EXPECT_EQ(logged[before + 1], "ZEV0070E Application trace file " + tracePath("zev44.trc") +
                                      " could not be opened, read or deleted: A failure occurred getting the "
                                      "summary data from the requested application trace file.");
}

// DeleteTrace of a file whose status cannot be taken says why, not that it is no regular file.
TEST_F(AppTraceTables, DeleteTraceOfAFileWhoseStatusCannotBeTakenSaysWhy) {
    // With the file's status failing, deletion returns 78 and logs only message 70, whose cause is
    // in words for EIO and ENOMEM; the file stays.
    auto server = makeServer("server1", ZEVApplicationServerBase::Running);
    const std::string path = tracePath("zev46.trc");
    writeTrace("zev46.trc", Summary + "##\n");
    const std::string notOpened = "ZEV0070E Application trace file " + path + " could not be opened, read or deleted: ";
    for (const auto& c : {std::make_pair(EIO, "the disk reported an input/output error."),
                          std::make_pair(ENOMEM, "the system has no memory to spare.")}) {
        SCOPED_TRACE(std::strerror(c.first));
        const std::size_t before = messages().size();
        {
            TraceFileFaults::Failing failing(TraceFileFaults::Status, path, 0, c.first);
            EXPECT_EQ(server->processDeleteAppTrace(46), 78u);
        }
        const std::vector<std::string> logged = messages();
        EXPECT_EQ(std::vector<std::string>(logged.begin() + static_cast<std::ptrdiff_t>(before), logged.end()),
                  std::vector<std::string>{notOpened + c.second});
        EXPECT_TRUE(fs::exists(path));
    }
}

// DeleteTrace of a finished trace of this server whose file cannot be removed (a read-only or
// refused folder, a file in use, a network folder gone stale) keeps it and says why: message 70
// with the cause in an operator's words, the command told the same for its message 72, no 69,
// and a result that is no success; the trace-files table still lists it. A file the system says is gone already is as deleted as one
// removed. Without the fault the same trace is deleted.
TEST_F(AppTraceTables, DeleteTraceOfATraceThatCannotBeRemovedKeepsItAndSaysWhy) {
    auto server = makeServer("server1", ZEVApplicationServerBase::Running);
    const std::string path = tracePath("zev45.trc");
    const std::string notDeleted =
        "ZEV0070E Application trace file " + path + " could not be opened, read or deleted: ";
    struct Case {
        int error;
        unsigned rc;
        std::string logged;
    };
    // Refusals return 42 and keep the file, and each has its own wording. ESTALE has none, so the
    // errno and its text are shown. ENOENT counts as deleted: 0 and message 69.
    const std::vector<Case> cases = {
        {EROFS, 42, notDeleted + "the trace folder is read-only."},
        {EACCES, 42, notDeleted + "the agent's user has no permission for it."},
        {EPERM, 42, notDeleted + "the agent's user has no permission for it."},
        {EBUSY, 42, notDeleted + "the file is in use."},
        {ESTALE, 42, notDeleted + "errno=" + std::to_string(ESTALE) + ", " + std::strerror(ESTALE) + "."},
        {ENOENT, 0, "ZEV0069I Application trace file " + path + " has been deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        // Rewritten each round, since the ENOENT case and the final delete expect the file present
        // beforehand.
        writeTrace("zev45.trc", Summary + traceRecord("t", "1", 3) + "##\n");
        const std::size_t before = messages().size();
        // Clears any cause left from earlier calls, so the take below sees only this delete's.
        ZEVCommandCause::take();
        {
            TraceFileFaults::Failing failing(TraceFileFaults::Unlink, path, 0, c.error);
            EXPECT_EQ(server->processDeleteAppTrace(45), c.rc);
            EXPECT_EQ(TraceFileFaults::failures(), 1);
        }
        const std::vector<std::string> logged = messages();
        EXPECT_EQ(std::vector<std::string>(logged.begin() + static_cast<std::ptrdiff_t>(before), logged.end()),
                  std::vector<std::string>{c.logged});
        const std::string cause = ZEVCommandCause::take();
        if (c.rc == 0) {
            EXPECT_EQ(cause, "");
            continue;
        }
        // The same words as message 70's.
        EXPECT_EQ(cause, "the trace file " + path + " could not be removed: " +
                             c.logged.substr(notDeleted.size(), c.logged.size() - notDeleted.size() - 1));
        EXPECT_TRUE(fs::exists(path));
        // The kept file is still listed by the trace-files table.
        EXPECT_EQ(zevtest::consoleAnswer("QUERY ZEVAPPTF").back(), "OK 1 rows");
    }
    // Once disarmed, the same file deletes normally, with message 69, and leaves the table empty.
    EXPECT_EQ(server->processDeleteAppTrace(45), 0u);
    EXPECT_EQ(messages().back(), "ZEV0069I Application trace file " + path + " has been deleted.");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(zevtest::consoleAnswer("QUERY ZEVAPPTF").back(), "OK 0 rows");
}

// A thread whose name finds no room in the threads list (the memory manager cannot allocate
// its block) has its records read but never handed on: the answer lost them, and the request
// is told so, while the other threads' rows still come. A thread that finds room at a later
// record loses nothing, nor do the threads past the 1024 the list keeps.
TEST_F(AppTraceTables, AThreadWithoutRoomInTheListLosesItsRowsAndSaysSo) {
    // Threads are first met in the order a, b, c. Failing thread-name blocks are counted in that
    // order, and a thread tries again at each of its records.
    writeTrace("zev14.trc", Summary + traceRecord("a", "1", 3) + traceRecord("b", "2", 3) + traceRecord("a", "3", 3) +
                                traceRecord("c", "4", 3) + traceRecord("b", "5", 3) + "##\n");
    std::string many = Summary;
    std::vector<std::string> kept;
    for (int i = 0; i < 1025; ++i) {
        many += traceRecord("t" + std::to_string(10000 + i), "1", 3);
        if (i < 1024) kept.push_back("t" + std::to_string(10000 + i));
    }
    writeTrace("zev15.trc", many);
    struct Case {
        const char* what;
        int traceId;
        // The first thread block that cannot be allocated, in the order the names are met (the
        // request asks for no other block of that size), and how many in a row cannot.
        int from;
        int count;
        std::vector<std::string> threads;  // of the rows
        vuaxo::RowLoss lost;
        int failed;
    };
    // From 0, once: a's first block fails, but a finds room at its second record and nothing is
    // lost. From 2: c has no later record, so its row is lost. From 1, 99 times: b's two attempts
    // and c's one fail, 3 in all. Past 1024 threads, rows left out are not counted as lost.
    const std::vector<Case> cases = {
        {"a thread that finds room at its next record", 14, 0, 1, {"a", "a", "b", "b", "c"}, vuaxo::RowsWhole, 1},
        {"a thread that has no later record", 14, 2, 1, {"a", "a", "b", "b"}, vuaxo::RowsNotTaken, 1},
        {"threads that never find room", 14, 1, 99, {"a", "a"}, vuaxo::RowsNotTaken, 3},
        {"a 1025th thread", 15, 0, 0, kept, vuaxo::RowsWhole, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestDetail detail;
        detail.AddIntegerPredicate("TRACE_ID", INTF_EQ, c.traceId).AddParma("TOP;ROWS;2000;ORDER;ASC");
        auto request = FrameworkTest::Open("ZEVAPPTR", detail);
        ASSERT_TRUE(request);
        {
            // Armed only around TakeSample, so the allocations made by Open are not affected.
            AllocationFaults::Failing failing(ZEVThreadsQueue::NameWidth, c.from, c.count);
            ASSERT_TRUE(request->TakeSample());
            EXPECT_EQ(AllocationFaults::failures(), c.failed);
        }
        std::vector<std::string> threads;
        for (const std::string& row : request->Rows()) threads.push_back(recordOf(row).thread);
        EXPECT_EQ(threads, c.threads);
        // Whether the request was told that rows were lost, as each case expects.
        EXPECT_EQ(request->get()->LostRows(), c.lost);
    }
}

// ---- the row queues ------------------------------------------------------------------------

std::vector<std::string> namesOf(const ZEVQueue& queue) {
    std::vector<std::string> names;
    // Each block holds a zero-ended thread name, read from the front of the list to its back.
    for (int i = 0; i < queue.size(); ++i) names.push_back(static_cast<const char*>(queue.at(i)));
    return names;
}

struct Name {
    // Zero-filled to the full NameWidth, so comparisons over the whole block see zeros after the
    // text.
    char text[ZEVThreadsQueue::NameWidth] = {0};
    explicit Name(const char* value) { std::strncpy(text, value, sizeof text); }
};

TEST(TraceRowQueues, KeepTakeFindSortAndReuseTheirBlocks) {
    struct Case {
        const char* what;
        std::function<void(ZEVThreadsQueue&)> run;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases = {
        {"capacity 2: a third add changes nothing",
         [](ZEVThreadsQueue& q) {
             q.add(Name("A").text), q.add(Name("B").text), q.add(Name("C").text);
             EXPECT_TRUE(q.full());
         },
         {"A", "B"}},
        {"remove takes the first; the next add reuses its block",
         [](ZEVThreadsQueue& q) {
             q.add(Name("A").text), q.add(Name("B").text), q.add(Name("C").text);
             // remove hands back the first block itself, not a copy.
             void* a = q.remove();
             EXPECT_STREQ(static_cast<const char*>(a), "A");
             EXPECT_EQ(namesOf(q), (std::vector<std::string>{"B", "C"}));
             q.add(Name("D").text);
             // The freed block of "A" is reused for "D", which lands at the end.
             EXPECT_EQ(q.at(2), a);
         },
         {"B", "C", "D"}},
        {"pull takes the match out and keeps the others' order",
         [](ZEVThreadsQueue& q) {
             q.add(Name("A").text), q.add(Name("B").text), q.add(Name("C").text);
             EXPECT_STREQ(static_cast<const char*>(q.pull(Name("B").text)), "B");
             // A name not in the list gives null and leaves the list unchanged.
             EXPECT_EQ(q.pull(Name("X").text), nullptr);
         },
         {"A", "C"}},
        {"search finds a stored name only",
         [](ZEVThreadsQueue& q) {
             EXPECT_EQ(q.search(Name("A").text), nullptr);
             q.add(Name("A").text);
             EXPECT_STREQ(static_cast<const char*>(q.search(Name("A").text)), "A");
         },
         {"A"}},
        {"descending sort",
         [](ZEVThreadsQueue& q) {
             q.add(Name("b").text), q.add(Name("c").text), q.add(Name("a").text);
             // The compare function must be set before sort, which orders the list with it.
             q.setCompareElement(&ZEVThreadsQueue::cmpThreadDescending);
             q.sort();
         },
         {"c", "b", "a"}},
        {"initialize empties the list",
         [](ZEVThreadsQueue& q) {
             q.add(Name("A").text);
             q.initialize();
             EXPECT_TRUE(q.empty());
             // Removing from an empty list gives a block holding an empty string, not null.
             EXPECT_EQ(std::string(static_cast<const char*>(q.remove())), "");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the case whose description starts "capacity 2" gets a list of 2; the others get 4.
        ZEVThreadsQueue queue(std::string(c.what).rfind("capacity 2", 0) == 0 ? 2 : 4);
        c.run(queue);
        EXPECT_EQ(namesOf(queue), c.left);
    }
    // A list without a compare function finds nothing.
    ZEVQueue plain(2, 4);
    plain.add("abc");
    EXPECT_EQ(plain.search("abc"), nullptr);
    EXPECT_EQ(plain.pull("abc"), nullptr);
}

TEST(TraceRowQueues, EventRowsMatchOnClassMethodThreadAndLevel) {
    zev_zevapptr_data_t entry;
    std::memset(&entry, ' ', sizeof entry);
    entry.level = 1;
    zev_zevapptr_data_t other = entry;
    other.level = 2;
    // A difference in level alone is enough for the rows not to match.
    EXPECT_NE(ZEVEventsQueue::cmpEvent(&entry, &other), 0);
    EXPECT_EQ(ZEVEventsQueue::cmpEvent(&entry, &entry), 0);
    // A capacity of 1, so the second addEntry is dropped and the time 100 stays.
    ZEVEventsQueue events(1);
    events.addEntry(entry, 100);
    events.addEntry(entry, 200);  // full: dropped
    long long time = 0;
    // No stored entry matches level 2, so nothing is taken and `time` is left alone.
    EXPECT_FALSE(events.pullEntry(other, time));
    EXPECT_TRUE(events.pullEntry(entry, time));
    // A matching pull returns the first entry's time and removes it, leaving the list empty.
    EXPECT_EQ(time, 100);
    EXPECT_TRUE(events.empty());
}

}  // namespace
