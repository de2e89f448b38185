// The console's request language and its answers, in process.
#include "platform/framework/AXO.h"
#include "platform/framework/ConsoleRequest.h"
#include "platform/framework/ConsoleServer.h"
#include "platform/framework/ConsoleSession.h"
#include "platform/framework/ConsoleSpool.h"
#include "platform/framework/FrameworkState.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/VuaxoAutomationCapsule.h"
#include "platform/framework/vuaxo.h"
#include "platform/services/TAV6.h"
#include "tests/platform/framework/FrameworkTestFixture.h"
#include "tests/support/ConsoleAnswer.h"
#include "tests/support/RefusedCalls.h"
#include "tests/support/ServedConsole.h"
#include "tests/support/SocketText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(ConsoleRequestTest, WellFormedRequestsParse) {
    ConsoleRequest r;
    std::string error;
    ASSERT_TRUE(ParseConsoleRequest("tables\r\n", r, error)) << error;
    EXPECT_EQ(r.verb, ConsoleVerb::Tables);

    ASSERT_TRUE(ParseConsoleRequest(
        "QUERY zvs.sample subnode=a SUBNODE=\"b c\" history=yes INTERVAL=30 SampleType=7 "
        "SITUATION=S1 FORMAT=printself WHERE name eq \"x y\" AND value GE -4 "
        "and PARMA EQ \"TOP;ROWS;1\"",
        r, error))
        << error;
    EXPECT_EQ(r.verb, ConsoleVerb::Query);
    EXPECT_EQ(r.table, "zvs.sample");
    EXPECT_EQ(r.subnodes, (std::vector<std::string>{"a", "b c"}));
    EXPECT_TRUE(r.history);
    EXPECT_EQ(r.interval, 30);
    EXPECT_EQ(r.sampleType, 7);
    EXPECT_EQ(r.situation, "S1");
    EXPECT_TRUE(r.printSelf);
    ASSERT_EQ(r.predicates.size(), 3u);
    EXPECT_EQ(r.predicates[0].column, "NAME");
    EXPECT_EQ(r.predicates[0].oper, INTF_EQ);
    EXPECT_EQ(r.predicates[0].value, "x y");
    EXPECT_EQ(r.predicates[1].oper, INTF_GE);
    EXPECT_EQ(r.predicates[1].value, "-4");
    EXPECT_EQ(r.predicates[2].column, "PARMA");

    ASSERT_TRUE(ParseConsoleRequest("ACTION \"s1:h:ZEVB\" admin  ZV JVMSTAT 'Type=a b' \"q", r,
                                    error))
        << error;
    EXPECT_EQ(r.verb, ConsoleVerb::Action);
    EXPECT_EQ(r.subnode, "s1:h:ZEVB");
    EXPECT_EQ(r.user, "admin");
    EXPECT_EQ(r.command, "ZV JVMSTAT 'Type=a b' \"q");  // the command text stays raw

    ASSERT_TRUE(ParseConsoleRequest("help actions", r, error)) << error;
    EXPECT_EQ(r.verb, ConsoleVerb::Help);
    EXPECT_TRUE(r.helpActions);
    ASSERT_TRUE(ParseConsoleRequest("HELP", r, error)) << error;
    EXPECT_FALSE(r.helpActions);

    ASSERT_TRUE(ParseConsoleRequest("STREAM ZEVASERR", r, error));
    EXPECT_EQ(r.verb, ConsoleVerb::Stream);
}

TEST(ConsoleRequestTest, MalformedRequestsGetAReason) {
    const char* bad[][2] = {
        {"", "empty request"},
        {"   ", "empty request"},
        {"FROB", "unknown request FROB"},
        {"TABLES now", "takes no arguments"},
        {"HELP TABLES", "HELP takes no argument but ACTIONS"},
        {"HELP ACTIONS now", "HELP takes no argument but ACTIONS"},
        {"QUERY", "table name is missing"},
        {"QUERY bad/name", "invalid table name"},
        {"QUERY T WHERE", "needs <column> <op> <value>"},
        {"QUERY T WHERE a EQ", "needs <column> <op> <value>"},
        {"QUERY T WHERE a LIKE b", "unknown operator LIKE"},
        {"QUERY T WHERE a EQ b c EQ d", "AND expected"},
        {"QUERY T WHERE a-b EQ c", "invalid column name"},
        {"QUERY T WHERE a EQ \"open", "unterminated quoted word"},
        {"QUERY T COLOUR=red", "unknown option COLOUR"},
        {"QUERY T INTERVAL=ten", "INTERVAL needs a number"},
        {"QUERY T INTERVAL=99999999", "INTERVAL needs a number"},
        {"QUERY T INTERVAL=-1", "INTERVAL needs a number"},
        {"QUERY T HISTORY=maybe", "HISTORY needs YES or NO"},
        {"QUERY T FORMAT=xml", "FORMAT needs COLUMNS or PRINTSELF"},
        {"QUERY T SUBNODE=", "SUBNODE needs a value"},
        {"ACTION s1 admin", "ACTION needs"},
        {"ACTION s1", "ACTION needs"},
        {"QUERY T\x01", "control character"},
    };
    for (const auto& c : bad) {
        ConsoleRequest r;
        std::string error;
        EXPECT_FALSE(ParseConsoleRequest(c[0], r, error)) << c[0];
        EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << " -> " << error;
    }
    ConsoleRequest r;
    std::string error;
    EXPECT_FALSE(ParseConsoleRequest("QUERY " + std::string(CONSOLE_MAX_LINE, 'x'), r, error));
    EXPECT_EQ(error, "request line too long");
}

TEST(ConsoleRequestTest, QuotedWordsReadBackUnchanged) {
    for (const std::string word : {"plain", "", "two words", "quote\"inside", "back\\slash",
                                   "\"", "tab\there"}) {
        ConsoleRequest r;
        std::string error;
        ASSERT_TRUE(ParseConsoleRequest("QUERY T SITUATION=x WHERE C EQ " +
                                            ConsoleQuoteWord(word),
                                        r, error))
            << word << ": " << error;
        EXPECT_EQ(r.predicates.at(0).value, word);
    }
    std::string usage = ConsoleUsage();
    for (std::size_t i = 0; i < ConsoleKeywordCount; ++i)
        EXPECT_NE(usage.find(ConsoleKeywords[i].word), std::string::npos);
}

namespace {

// A folder of the test's own, removed with what it holds.
class TestFolder {
public:
    TestFolder() {
        path_ = zevtest::makeTemporaryFolder("zevspool");
    }
    ~TestFolder() {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The descriptors of this process open on files in `folder` (the spools' unnamed files among
// them), with each file's size.
std::vector<std::pair<int, off_t>> filesOpenIn(const std::string& folder) {
    std::vector<std::pair<int, off_t>> open;
    for (int fd = 0; fd < 4096; ++fd) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096];
        ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        struct stat st{};
        if (std::string(target).rfind(folder + "/", 0) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            open.emplace_back(fd, st.st_size);
    }
    return open;
}

// What a spool gave back, and where it kept it.
struct SpoolOutcome {
    std::vector<std::string> records;
    ConsoleSpool::Walk walk = ConsoleSpool::Walk::Stopped;
    bool readsBack = true;  // Read gives every byte appended, from any place
    std::size_t spilled = 0;
    std::string folder;
    std::vector<std::string> troubles;  // "<folder> <call> <errno>"
};

// Appends `count` records of up to 150 bytes, then reads them back both ways.
SpoolOutcome spoolRecords(const std::vector<std::string>& folders, std::size_t bound, int count,
                          std::vector<std::string>* appended = nullptr) {
    ConsoleSpool spool(folders, bound);
    std::string all;
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
        records.push_back(std::string(static_cast<std::size_t>(i * 7 % 150), static_cast<char>('a' + i % 26)));
        spool.Tail() += records.back() + "\n";
        all += records.back() + "\n";
        spool.Ended();
    }
    SpoolOutcome out;
    out.walk = spool.ForEach([&](std::string_view record) {
        out.records.emplace_back(record);
        return true;
    });
    for (std::size_t offset : {std::size_t{0}, all.size() / 3, all.size() - 1, all.size()}) {
        std::string piece(std::min<std::size_t>(1000, all.size() - offset), '?');
        out.readsBack = out.readsBack && spool.Read(offset, &piece[0], piece.size()) &&
                        piece == all.substr(offset, piece.size());
    }
    char beyond;
    out.readsBack = out.readsBack && !spool.Read(all.size(), &beyond, 1);
    out.spilled = spool.Spilled();
    out.folder = spool.Folder();
    for (const ConsoleSpool::Trouble& t : spool.Troubles())
        out.troubles.push_back(t.folder + " " + t.call + " " + std::to_string(t.error));
    if (appended)
        *appended = records;
    return out;
}

// Runs `body` in a child process with a mount namespace of its own, in which `folder` is a
// file system of `bytes` (read-only when asked); what `body` answers comes back. Nothing when
// this system gives the test no such namespace.
std::optional<std::string> inSmallFileSystem(const std::string& folder, std::size_t bytes, bool readOnly,
                                             const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        auto answer = [&](const std::string& text) {
            (void)!::write(pipeFds[1], text.data(), text.size());
            ::_exit(0);
        };
        auto writeFile = [](const char* path, const std::string& text) {
            int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        if (uid == 0 ? ::unshare(CLONE_NEWNS) != 0
                     : (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                        !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                        !writeFile("/proc/self/setgroups", "deny") ||
                        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")))
            answer("\x01no namespace");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0,
                    ("size=" + std::to_string(bytes)).c_str()) != 0)
            answer("\x01no mount");
        answer(body());
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0)
            break;
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (text.rfind("\x01", 0) == 0)
        return std::nullopt;
    return text;
}

}  // namespace

// What an answer keeps between making and sending it: beyond its bound, records go to a file
// in the first of its folders that takes one, and come back whole and in order, also records
// that straddle the pieces it reads back, and any bytes from any place; where no folder takes
// the file they stay in memory, whole. The folders that did not are listed.
TEST(ConsoleSpoolTest, RecordsComeBackWholeAndInOrderWhereverTheyWereKept) {
    TestFolder first;
    TestFolder second;
    ASSERT_FALSE(first.path().empty());
    ASSERT_FALSE(second.path().empty());
    const std::string missing = first.path() + "/missing";
    const std::string notAFolder = first.path() + "/file";
    std::ofstream(notAFolder) << "x";
    const std::string enoent = std::to_string(ENOENT);
    struct Case {
        std::vector<std::string> folders;
        std::string keptIn;  // empty: memory
        std::vector<std::string> troubles;
    };
    const Case cases[] = {
        {{first.path()}, first.path(), {}},
        {{first.path(), second.path()}, first.path(), {}},
        {{missing, second.path()}, second.path(), {missing + " open " + enoent}},
        {{notAFolder, missing, second.path()},
         second.path(),
         {notAFolder + " open " + std::to_string(ENOTDIR), missing + " open " + enoent}},
        {{missing}, "", {missing + " open " + enoent}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.folders));
        std::vector<std::string> appended;
        SpoolOutcome out = spoolRecords(c.folders, 64, 500, &appended);
        EXPECT_EQ(out.walk, ConsoleSpool::Walk::Whole);
        EXPECT_EQ(out.records, appended);
        EXPECT_TRUE(out.readsBack);
        EXPECT_EQ(out.folder, c.keptIn);
        EXPECT_EQ(out.spilled > 0, !c.keptIn.empty());
        EXPECT_EQ(out.troubles, c.troubles);
    }
    // A walk stops where its caller says.
    ConsoleSpool spool({first.path()}, 64);
    for (int i = 0; i < 100; ++i) {
        spool.Tail() += "record " + std::to_string(i) + "\n";
        spool.Ended();
    }
    EXPECT_LT(spool.Tail().size(), 64u + 12u);
    int seen = 0;
    EXPECT_EQ(spool.ForEach([&](std::string_view) { return ++seen < 3; }), ConsoleSpool::Walk::Stopped);
    EXPECT_EQ(seen, 3);
    // Nothing of the file is left in the folder by name.
    EXPECT_TRUE(std::filesystem::is_empty(second.path()));
}

// A folder that cannot take the file, read-only or full after some of it, hands over to the
// next one: what the full one held is copied there, the records come back whole, and the
// folder is listed with the failed call and its reason. Where no folder is left, what did not
// fit stays in memory.
TEST(ConsoleSpoolTest, AFolderThatIsFullOrReadOnlyHandsOverToTheNext) {
    TestFolder small;
    TestFolder other;
    ASSERT_FALSE(small.path().empty());
    ASSERT_FALSE(other.path().empty());
    struct Case {
        const char* name;
        bool readOnly;
        bool otherFolder;
        std::string expected;  // the folder kept in, then the troubles' folder, call and errno
    };
    const Case cases[] = {
        {"full", false, true, other.path() + "|" + small.path() + " write " + std::to_string(ENOSPC)},
        {"read-only", true, true, other.path() + "|" + small.path() + " open " + std::to_string(EROFS)},
        {"full, nothing after it", false, false, small.path() + "|" + small.path() + " write " + std::to_string(ENOSPC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> folders{small.path()};
        if (c.otherFolder)
            folders.push_back(other.path());
        std::optional<std::string> result = inSmallFileSystem(small.path(), 64 * 1024, c.readOnly, [&] {
            std::vector<std::string> appended;
            // Some 150 KiB of records, more than the folder's 64 KiB.
            SpoolOutcome out = spoolRecords(folders, 1024, 2000, &appended);
            std::string text = out.folder;
            for (const std::string& t : out.troubles)
                text += "|" + t;
            if (out.walk != ConsoleSpool::Walk::Whole || out.records != appended || !out.readsBack)
                text += "|records not given back whole";
            return text;
        });
        if (!result)
            GTEST_SKIP() << "no mount namespace for a small file system here";
        EXPECT_EQ(*result, c.expected);
    }
}

namespace {
// The heap trims the console asks for, counted here instead of done.
std::atomic<int> heapTrims{0};
}  // namespace

extern "C" int malloc_trim(size_t) {
    ++heapTrims;
    return 0;
}

namespace {
// A client of a STREAM that the console runs on a thread of its own: it keeps every line. The
// stream goes on while `wanted` holds, and the client takes a line only once `reads` holds (a
// slow reader); both see the lines so far and are asked under the client's lock, so what they
// read is changed through change(). A client left before its stream ended (a test that stopped
// at a failed assertion) leaves the stream: the reader goes and the stream is no longer
// wanted, so its destruction waits for nothing the test would have done.
class StreamClient {
public:
    using Test = std::function<bool(const std::vector<std::string>& lines)>;
    StreamClient(const std::string& request, Test wanted, Test reads = nullptr)
        : wanted_(std::move(wanted)), reads_(std::move(reads)) {
        thread_ = std::thread([this, request] {
            ConsoleSession::Run(
                request,
                [this](const std::string& text) {
                    std::unique_lock<std::mutex> hold(mutex_);
                    lines_.push_back(text);
                    changed_.notify_all();
                    if (reads_)
                        changed_.wait(hold, [&] { return leaving_ || reads_(lines_); });
                    return !leaving_;
                },
                [this] {
                    std::lock_guard<std::mutex> hold(mutex_);
                    return !leaving_ && wanted_(lines_);
                },
                ConsoleIdentity{0, "root"});
        });
    }
    ~StreamClient() {
        change([this] { leaving_ = true; });
        finish();
    }
    StreamClient(const StreamClient&) = delete;
    StreamClient& operator=(const StreamClient&) = delete;

    // Changes what the tests read, under the lock, and wakes the stream.
    void change(const std::function<void()>& what) {
        std::lock_guard<std::mutex> hold(mutex_);
        what();
        changed_.notify_all();
    }
    bool waitForLines(std::size_t count) {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, std::chrono::seconds(60), [&] { return lines_.size() >= count; });
    }
    // The stream's lines once it has ended.
    const std::vector<std::string>& finish() {
        if (thread_.joinable())
            thread_.join();
        return lines_;
    }

private:
    Test wanted_;
    Test reads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool leaving_ = false;
    std::thread thread_;
};
}  // namespace

class ConsoleSessionTest : public FrameworkFixture {
protected:
    // As root, unless another sender is given.
    std::vector<std::string> Run(const std::string& line, const ConsoleIdentity& who = ConsoleIdentity{0, "root"}) {
        return zevtest::consoleAnswer(line, who);
    }
};

TEST_F(ConsoleSessionTest, TablesListTheirColumnsAndSubnodesAreListed) {
    AXO_Subnode_Register("n1:host:ZEVB", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    EXPECT_EQ(Run("TABLES"),
              (std::vector<std::string>{
                  "TABLE ZVS.SAMPLE columns=3 rowsize=52", "  originnode  CHAR(32) @0",
                  "  name        CHAR(16) @32", "  value       INTEGER @48",
                  "TABLE ZVS.SAMPEVT columns=3 rowsize=60", "  originnode  CHAR(32) @0",
                  "  text        CHAR(24) @32", "  severity    INTEGER @56", "OK 2 tables"}));
    EXPECT_EQ(Run("SUBNODES"),
              (std::vector<std::string>{"SUBNODE n1:host:ZEVB product=ZV version=01.30.00",
                                        "OK 1 subnodes"}));
}

TEST_F(ConsoleSessionTest, QueryPrintsAlignedColumnsOfTheFilteredRows) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    SampleTables::SetRows({{"n1", "first", 1}, {"n1", "second-longer", 22}, {"n2", "other", 3},
                           {"n1", "third", -5}});
    // Without SUBNODE= the request is for every registered subnode.
    EXPECT_EQ(Run("QUERY sample WHERE value NE 1"),
              (std::vector<std::string>{"originnode  name           value",
                                        "n1          second-longer  22",
                                        "n1          third          -5", "OK 2 rows"}));
    AXO_Subnode_Register("n2", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    EXPECT_EQ(Run("QUERY ZVS.SAMPLE SUBNODE=n2 WHERE PARMA EQ TOP;ROWS;1"),
              (std::vector<std::string>{"originnode  name   value", "n2          other  3",
                                        "OK 1 rows"}));
    EXPECT_EQ(SampleTables::Observed().filters.at(0).column, "PARMA");
    EXPECT_EQ(Run("QUERY SAMPLE SUBNODE=n2 WHERE name EQ nosuch"),
              (std::vector<std::string>{"originnode  name  value", "OK 0 rows"}));

    auto printed = Run("QUERY SAMPLE FORMAT=PRINTSELF INTERVAL=2");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "OK 4 rows");
    std::string all;
    for (const auto& line : printed)
        all += line + "\n";
    EXPECT_NE(all.find("vuaxo @"), std::string::npos) << all;
    EXPECT_NE(all.find("interval=2000"), std::string::npos) << all;
    EXPECT_NE(all.find("count=4"), std::string::npos) << all;
}

// An answer far larger than what the console keeps of it in memory, whose widest values come
// last: every line is laid out in the widths of all the rows, as a layout of the whole answer
// at once gives them, and the request's result buffer keeps none of the rows meanwhile.
TEST_F(ConsoleSessionTest, ALargeAnswerIsLaidOutInTheWidthsOfAllItsRowsWithoutKeepingThem) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    constexpr int Rows = 30000;
    std::vector<SampleTables::Row> rows;
    for (int i = 0; i < Rows; ++i)
        rows.push_back({"n1", "r" + std::to_string(i % 1000), i % 7});
    // The widest name and number come last; a control character shows as a blank.
    rows.push_back({"n1", "the-widest\tname", -2000000000});
    SampleTables::SetRows(rows);

    std::vector<std::string> expected{"originnode  name             value"};
    auto line = [](const std::string& name, const std::string& value) {
        return "n1          " + name + std::string(17 - name.size(), ' ') + value;
    };
    for (int i = 0; i < Rows; ++i)
        expected.push_back(line("r" + std::to_string(i % 1000), std::to_string(i % 7)));
    expected.push_back(line("the-widest name", "-2000000000"));
    expected.push_back("OK " + std::to_string(Rows + 1) + " rows");
    EXPECT_EQ(Run("QUERY SAMPLE"), expected);
    EXPECT_EQ(SampleTables::Observed().rowsAllocated, 0);

    // The table's own print reads its rows as if its result buffer held them.
    SampleTables::SetRows({{"n1", "one", 1}});
    EXPECT_EQ(Run("QUERY SAMPLE FORMAT=PRINTSELF").back(), "OK 1 rows");
    EXPECT_GE(SampleTables::Observed().rowsAllocated, 1);
}

// The table's own print of a large answer shows, line for line, what it prints of the same
// rows kept in its result buffer (but for the request's address in its first line); the rows
// and the print are kept in files of the answer's folder meanwhile, not in memory, and the
// rows' file is gone before the client is written to.
TEST_F(ConsoleSessionTest, TheTablesOwnPrintOfALargeAnswerIsKeptInFilesAsItsResultBufferWouldShowIt) {
    TestFolder folder;
    ASSERT_FALSE(folder.path().empty());
    FrameworkTest::SetAnswerTemporaryFolder(folder.path());
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    // Several times the answer's bound in memory, rows and print alike, yet not a large answer
    // (whose heap trims TheHeapIsTrimmedOnceLargeAnswersAreOverNotInsideThem counts).
    constexpr int Rows = 15001;
    std::vector<SampleTables::Row> rows;
    for (int i = 0; i < Rows; ++i)
        rows.push_back({"n1", "r" + std::to_string(i % 1000), i});
    rows.back().name = "ctl\x01\ttab";
    SampleTables::SetRows(rows);

    std::vector<std::string> expected;
    {
        RequestDetail detail;
        detail.AddSubnode("n1");
        auto request = FrameworkTest::Open("SAMPLE", detail);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(request->TakeSample());
        ASSERT_EQ(request->RowCount(), Rows);
        TAV6_Configure("*=0x90");
        TAV6_Capture capture;
        request->get()->PrintSelf();
        for (const TAV6_CapturedLine& line : capture.lines()) {
            std::string text = line.text;
            for (char& c : text)
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                    c = '.';
            expected.push_back(text);
        }
        TAV6_Reload();
    }
    ASSERT_GT(expected.size(), static_cast<std::size_t>(Rows));
    EXPECT_NE(expected.back().find("name=\"ctl.\ttab"), std::string::npos) << expected.back();
    expected.push_back("OK " + std::to_string(Rows) + " rows");

    std::vector<std::string> printed;
    std::vector<std::pair<int, off_t>> filesWhileWriting;
    ConsoleSession::Run(
        "QUERY SAMPLE FORMAT=PRINTSELF",
        [&](const std::string& line) {
            if (printed.empty())
                filesWhileWriting = filesOpenIn(folder.path());
            printed.push_back(line);
            return true;
        },
        [] { return false; }, ConsoleIdentity{0, "root"});
    ASSERT_EQ(printed.size(), expected.size());
    EXPECT_EQ(printed.front().rfind("vuaxo @", 0), 0u) << printed.front();
    for (std::size_t i = 1; i < printed.size(); ++i)
        if (printed[i] != expected[i]) {
            ADD_FAILURE() << "line " << i << ": " << printed[i] << " | " << expected[i];
            break;
        }
    std::size_t bytes = 0;
    for (std::size_t i = 0; i + 1 < printed.size(); ++i)
        bytes += printed[i].size() + 1;
    ASSERT_EQ(filesWhileWriting.size(), 1u);
    EXPECT_GE(static_cast<std::size_t>(filesWhileWriting[0].second), bytes - ConsoleSpool::DefaultBound);
    EXPECT_TRUE(filesOpenIn(folder.path()).empty());
}

namespace {
// Subnode n1 with rows beyond what an answer keeps in memory, yet not a large answer (the heap
// trim test counts those); how many.
int registerRowsPastTheBoundInMemory() {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    constexpr int Rows = 15000;
    std::vector<SampleTables::Row> rows;
    for (int i = 0; i < Rows; ++i)
        rows.push_back({"n1", "row-number-" + std::to_string(i), i});
    SampleTables::SetRows(rows);
    return Rows;
}
}  // namespace

// An answer whose file cannot be read back ends with an ERROR line saying so: rows laid out,
// the table's print, and rows the print could not read back.
TEST_F(ConsoleSessionTest, AnAnswerThatCannotBeReadBackEndsWithAnErrorLine) {
    TestFolder folder;
    ASSERT_FALSE(folder.path().empty());
    FrameworkTest::SetAnswerTemporaryFolder(folder.path());
    registerRowsPastTheBoundInMemory();
    // Every file of the answer's folder loses what it holds.
    auto emptyTheFiles = [&] {
        for (const auto& open : filesOpenIn(folder.path()))
            EXPECT_EQ(::ftruncate(open.first, 0), 0);
    };
    struct Case {
        const char* request;
        bool atPrint;  // emptied as the table's print starts, else once the first line is written
    };
    for (const Case& c : {Case{"QUERY SAMPLE", false}, Case{"QUERY SAMPLE FORMAT=PRINTSELF", false},
                           Case{"QUERY SAMPLE FORMAT=PRINTSELF", true}}) {
        SCOPED_TRACE(std::string(c.request) + (c.atPrint ? " emptied at its print" : ""));
        SampleTables::SetPrintSelfHook(c.atPrint ? std::function<void()>(emptyTheFiles) : nullptr);
        std::vector<std::string> lines;
        ConsoleSession::Run(
            c.request,
            [&](const std::string& line) {
                lines.push_back(line);
                if (lines.size() == 1 && !c.atPrint)
                    emptyTheFiles();
                return true;
            },
            [] { return false; }, ConsoleIdentity{0, "root"});
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "ERROR the answer could not be read back from its temporary file");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("OK", 0) == 0 || line.rfind("ERROR", 0) == 0; }),
                  1);
    }
}

// A row the framework could not take (InsertRow refused it) is a row the answer lost: the
// answer ends with an ERROR line, the rows it kept shown.
TEST_F(ConsoleSessionTest, AnAnswerWhoseRowTheFrameworkRefusedEndsWithAnErrorLine) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    SampleTables::SetRows({{"n1", "first", 1}, {"n1", "second", 2}, {"n1", "third", 3}});
    for (const char* request : {"QUERY SAMPLE", "QUERY SAMPLE FORMAT=PRINTSELF"}) {
        SCOPED_TRACE(request);
        SampleTables::SetTakeSampleRequestHook([](vuaxo& open) { open.FailInsertAt(1); });
        std::vector<std::string> lines = Run(request);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "ERROR the answer lost rows it had no room to keep (2 rows)");
        // The request that follows is whole again.
        SampleTables::SetTakeSampleHook(nullptr);
        EXPECT_EQ(Run(request).back(), "OK 3 rows");
    }
    // The rows kept are shown as an answer of only them would show them.
    SampleTables::SetRows({{"n1", "first", 1}, {"n1", "third", 3}});
    std::vector<std::string> kept = Run("QUERY SAMPLE");
    kept.back() = "ERROR the answer lost rows it had no room to keep (2 rows)";
    SampleTables::SetRows({{"n1", "first", 1}, {"n1", "second", 2}, {"n1", "third", 3}});
    SampleTables::SetTakeSampleRequestHook([](vuaxo& open) { open.FailInsertAt(1); });
    EXPECT_EQ(Run("QUERY SAMPLE"), kept);
}

// A test that stops at a failed assertion while its stream's reader waits (for a change the
// test would have made next) and the stream is still wanted leaves its client: the client ends
// the stream rather than wait for it, so the run goes on to the next test.
TEST_F(ConsoleSessionTest, AStreamClientLeftWhileItsReaderWaitsEndsItsStream) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    std::vector<std::string> seen;
    {
        StreamClient client("STREAM SAMPEVT", [](const std::vector<std::string>&) { return true; },
                            [&](const std::vector<std::string>& lines) {
                                seen = lines;
                                return false;
                            });
        ASSERT_TRUE(client.waitForLines(1));
    }
    EXPECT_EQ(seen, std::vector<std::string>{"STREAMING ZVS.SAMPEVT"});
}

// A stream whose reader fell so far behind that rows pushed to it were dropped shows the rows
// it still has, then ends with an ERROR line saying how many it lost.
TEST_F(ConsoleSessionTest, AStreamThatLostRowsEndsWithAnErrorLine) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    // More single-row batches than a request keeps for its reader.
    constexpr int Kept = 10000;
    constexpr int Dropped = 3;
    bool pushed = false;
    StreamClient client(
        "STREAM SAMPEVT",
        // Before lost rows were told, a stream read on until its reader left.
        [](const std::vector<std::string>& lines) { return lines.size() < static_cast<std::size_t>(Kept) + 2; },
        // The reader is slow: it takes nothing more until every row is pushed.
        [&](const std::vector<std::string>&) { return pushed; });
    ASSERT_TRUE(client.waitForLines(1));
    for (int i = 0; i < Kept + Dropped; ++i)
        ASSERT_EQ(SampleTables::Push({SampleTables::EventRow("n1", "event " + std::to_string(i), i)}), 0u);
    client.change([&] { pushed = true; });
    const std::vector<std::string>& lines = client.finish();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Kept) + 3);
    EXPECT_EQ(lines[0], "STREAMING ZVS.SAMPEVT");
    // The oldest rows went; the rows shown are the newest, in order.
    EXPECT_NE(lines[2].find("event " + std::to_string(Dropped) + " "), std::string::npos) << lines[2];
    EXPECT_NE(lines[Kept + 1].find("event " + std::to_string(Kept + Dropped - 1) + " "), std::string::npos)
        << lines[Kept + 1];
    EXPECT_EQ(lines.back(), "ERROR the stream lost " + std::to_string(Dropped) + " rows the agent could not keep for it");
}

namespace {
std::mutex toldMutex;
std::vector<std::pair<std::string, std::string>> told;
void tell(const std::string& what, const std::string& reason) {
    std::lock_guard<std::mutex> hold(toldMutex);
    told.emplace_back(what, reason);
}
std::vector<std::pair<std::string, std::string>> toldSoFar() {
    std::lock_guard<std::mutex> hold(toldMutex);
    return told;
}
}  // namespace

// A temporary folder that cannot take an answer leaves it bounded: the answer goes to the
// product's folder, and the operator is told once which folder failed, why and where answers
// go. Without that folder too the answer is still whole, kept in memory, and that is told once.
TEST_F(ConsoleSessionTest, AnswersATemporaryFolderCannotTakeGoToTheProductsFolderAndTheOperatorIsToldOnce) {
    TestFolder fallback;
    ASSERT_FALSE(fallback.path().empty());
    const std::string missing = fallback.path() + "/no-such-folder";
    FrameworkTest::SetAnswerTemporaryFolder(missing);
    {
        std::lock_guard<std::mutex> hold(toldMutex);
        told.clear();
    }
    ConsoleSession::SetAnswerFallback(fallback.path(), &tell);
    const int Rows = registerRowsPastTheBoundInMemory();
    auto ask = [&](const char* request, std::size_t& filesWhileWriting) {
        std::vector<std::string> lines;
        ConsoleSession::Run(
            request,
            [&](const std::string& line) {
                if (lines.empty())
                    filesWhileWriting = filesOpenIn(fallback.path()).size();
                lines.push_back(line);
                return true;
            },
            [] { return false; }, ConsoleIdentity{0, "root"});
        return lines;
    };
    for (const char* request : {"QUERY SAMPLE", "QUERY SAMPLE FORMAT=PRINTSELF", "QUERY SAMPLE"}) {
        SCOPED_TRACE(request);
        std::size_t files = 0;
        std::vector<std::string> lines = ask(request, files);
        EXPECT_EQ(lines.back(), "OK " + std::to_string(Rows) + " rows");
        EXPECT_EQ(files, 1u);
    }
    const std::pair<std::string, std::string> first{
        "a console answer's temporary file in " + missing + " (open; written in " + fallback.path() + " instead)",
        "No such file or directory"};
    EXPECT_EQ(toldSoFar(), (std::vector<std::pair<std::string, std::string>>{first}));

    const std::string gone = fallback.path() + "/gone";
    ConsoleSession::SetAnswerFallback(gone, &tell);
    for (int round = 0; round < 2; ++round) {
        std::size_t files = 0;
        std::vector<std::string> lines = ask("QUERY SAMPLE", files);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(Rows) + 2);
        EXPECT_EQ(lines.back(), "OK " + std::to_string(Rows) + " rows");
    }
    EXPECT_EQ(toldSoFar(), (std::vector<std::pair<std::string, std::string>>{
                               first,
                               {"a console answer's temporary file in " + gone + " (open; kept in memory instead)",
                                "No such file or directory"}}));
}

// An integer predicate's value is read as the framework reads it on a row: white space on
// either side of the number alike, so each of these asks what "GT 5" asks.
TEST_F(ConsoleSessionTest, AnIntegerValueMayHaveBlanksOnEitherSide) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    SampleTables::SetRows({{"n1", "five", 5}, {"n1", "six", 6}, {"n1", "twenty", 20}});
    const std::vector<std::string> above5 = {"originnode  name    value", "n1          six     6",
                                             "n1          twenty  20", "OK 2 rows"};
    for (const char* value : {"5", " 5", "5 ", "  5  ", "\t5", "5\t", " +5\t"}) {
        SCOPED_TRACE(std::string("value '") + value + "'");
        EXPECT_EQ(Run("QUERY SAMPLE WHERE value GT " + ConsoleQuoteWord(value)), above5);
    }
}

TEST_F(ConsoleSessionTest, BadRequestsAnswerWithOneErrorLine) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    SampleTables::SetRows({{"n1", "first", 1}});
    const struct {
        const char* request;
        const char* answer;
    } cases[] = {
        {"QUERY NOSUCH", "ERROR unknown table NOSUCH (TABLES lists them)"},
        {"QUERY SAMPLE WHERE colour EQ red", "ERROR the table has no column COLOUR"},
        {"QUERY SAMPLE WHERE value EQ ten", "ERROR the value \"ten\" of integer column VALUE is no number"},
        {"QUERY SAMPLE WHERE value GT 12x", "ERROR the value \"12x\" of integer column VALUE is no number"},
        {"QUERY SAMPLE WHERE value EQ \"1\t2\"", "ERROR the value \"1.2\" of integer column VALUE is no number"},
        {"QUERY SAMPLE WHERE value EQ \"\"", "ERROR the value \"\" of integer column VALUE is no number"},
        {"QUERY SAMPLE WHERE value EQ \"  \"", "ERROR the value \"  \" of integer column VALUE is no number"},
        {"QUERY SAMPLE WHERE value EQ \"5 x\"", "ERROR the value \"5 x\" of integer column VALUE is no number"},
        {"QUERY SAMPLE WHERE value EQ \"- 5\"", "ERROR the value \"- 5\" of integer column VALUE is no number"},
        {"QUERY SAMPLE WHERE value GT \" 99999999999999999999 \"",
         "ERROR the value  99999999999999999999  of integer column VALUE is out of range (-2147483648 to 2147483647)"},
        {"QUERY SAMPLE WHERE value GT 99999999999999999999",
         "ERROR the value 99999999999999999999 of integer column VALUE is out of range (-2147483648 to 2147483647)"},
        {"QUERY SAMPLE WHERE value LT -2147483649",
         "ERROR the value -2147483649 of integer column VALUE is out of range (-2147483648 to 2147483647)"},
        {"QUERY SAMPLE SUBNODE=nope:x:ZEV5", "ERROR unknown subnode nope:x:ZEV5 (SUBNODES lists them)"},
        {"STREAM SAMPEVT SUBNODE=n1 SUBNODE=nope", "ERROR unknown subnode nope (SUBNODES lists them)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Run(c.request), (std::vector<std::string>{c.answer}));
    }
    EXPECT_EQ(Run("ACTION n1 admin ZV JVMSTAT"),
              (std::vector<std::string>{"ERROR no command callback is registered"}));
    auto garbage = Run(std::string("\x7f\x01 QUERY", 8));
    ASSERT_EQ(garbage.size(), 1u);
    EXPECT_EQ(garbage[0], "ERROR control character in request");
    auto help = Run("help");
    EXPECT_EQ(help.back(), "OK");
}

// The product's own node, which it names with AXO_SetHostname and no subnode registers, is
// a subnode a request may name: its own tables' rows carry it. The hint for a subnode no one
// knows names it beside the list SUBNODES gives.
TEST_F(ConsoleSessionTest, TheAgentsOwnNodeIsASubnodeARequestMayName) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    AXO_SetHostname("h1:vm:ZEVA");
    SampleTables::SetRows({{"n1", "first", 1}, {"h1:vm:ZEVA", "own", 2}});
    EXPECT_EQ(Run("QUERY SAMPLE SUBNODE=h1:vm:ZEVA"),
              (std::vector<std::string>{"originnode  name  value", "h1:vm:ZEVA  own   2", "OK 1 rows"}));
    EXPECT_EQ(SampleTables::Observed().subnodes, (std::vector<std::string>{"h1:vm:ZEVA"}));
    EXPECT_EQ(Run("QUERY SAMPLE SUBNODE=n1 SUBNODE=h1:vm:ZEVA").back(), "OK 2 rows");
    const std::string unknown = "ERROR unknown subnode nope (SUBNODES lists them; the agent's own node is h1:vm:ZEVA)";
    EXPECT_EQ(Run("QUERY SAMPLE SUBNODE=nope"), (std::vector<std::string>{unknown}));
    EXPECT_EQ(Run("STREAM SAMPEVT SUBNODE=nope"), (std::vector<std::string>{unknown}));
    // Its name is matched whole.
    EXPECT_EQ(Run("QUERY SAMPLE SUBNODE=h1:vm").size(), 1u);
}

TEST_F(ConsoleSessionTest, ActionPrintsTheResultAndMessage) {
    AXO_RegisterCommandCallback("ZV", SampleTables::Command);
    EXPECT_EQ(Run("ACTION n1:h:ZEVB admin ZV JVMSTAT Type=T"),
              (std::vector<std::string>{"RESULT 52",
                                        "MESSAGE TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=52;~", "OK"}));
    auto seen = SampleTables::Observed().commands;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "ZV JVMSTAT Type=T");
    // The product's text of the result follows the code, made printable.
    ConsoleSession::SetResultDescriber([](long rc) { return rc == 52 ? "Invalid\tcommand" : "?"; });
    EXPECT_EQ(Run("ACTION n1:h:ZEVB admin ZV JVMSTAT").front(), "RESULT 52 Invalid.command");
    FrameworkTest::Reset();
    AXO_RegisterCommandCallback("ZV", SampleTables::Command);
    EXPECT_EQ(Run("ACTION n1:h:ZEVB admin ZV JVMSTAT").front(), "RESULT 52");
    EXPECT_EQ(seen[0].user, "admin");
    EXPECT_EQ(seen[0].destination, "n1:h:ZEVB");
}

// HELP ACTIONS shows the list the product handed over, as it is, with what an example changes
// beside it, and says when there is none.
TEST_F(ConsoleSessionTest, HelpActionsListsTheProductsOwnCommands) {
    EXPECT_EQ(Run("HELP ACTIONS"), (std::vector<std::string>{"ERROR the agent lists no Take Action commands"}));
    ConsoleSession::SetActionHelp({{"JVMSTAT", "[Type=<letters>]", "JVMSTAT Type=T", "collects threads only"},
                                   {"DUMPJVM", "", "DUMPJVM", ""}});
    EXPECT_EQ(Run("help actions"),
              (std::vector<std::string>{"Take Action commands (ACTION <subnode> <user> <command text>; words ignore case):",
                                        "  JVMSTAT [Type=<letters>]",
                                        "      example: JVMSTAT Type=T  (collects threads only)", "  DUMPJVM",
                                        "      example: DUMPJVM", "OK 2 commands"}));
    FrameworkTest::Reset();
    EXPECT_EQ(Run("HELP ACTIONS").back(), "ERROR the agent lists no Take Action commands");
}

// A stream gets rows only from a table that pushes them: one of any other table, which would
// wait for ever without a word, is refused at once, naming the tables that push, as HELP
// names them below STREAM. zevctl's help, which knows no agent's tables, says where to look.
TEST_F(ConsoleSessionTest, AStreamOfATableThatPushesNoRowsIsRefusedNamingThoseThatDo) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    const std::string pushing = "tables that push rows: ZVS.SAMPEVT";
    EXPECT_EQ(Run("STREAM sample WHERE value GT 1"),
              (std::vector<std::string>{"ERROR ZVS.SAMPLE pushes no rows to stream (QUERY reads it); " + pushing}));
    EXPECT_EQ(SampleTables::SampleManager()->GetVuaxoList().Count(), 0u);
    EXPECT_EQ(Run("STREAM SAMPEVT"), (std::vector<std::string>{"STREAMING ZVS.SAMPEVT", "END"}));

    const std::vector<std::string> help = Run("HELP");
    const auto stream = std::find_if(help.begin(), help.end(),
                                     [](const std::string& line) { return line.rfind("  STREAM ", 0) == 0; });
    ASSERT_LT(stream + 2, help.end());
    EXPECT_EQ(stream[2], "      " + pushing);
    EXPECT_NE(ConsoleUsage().find("\n      tables that push rows: the agent's HELP names them\n"), std::string::npos);

    SampleTables::Unregister();
    EXPECT_EQ(Run("HELP")[stream - help.begin() + 2], "      tables that push rows: none");
}

TEST_F(ConsoleSessionTest, TheUserOfAnActionIsTheSendersAccountUnlessRootNamesAnother) {
    AXO_RegisterCommandCallback("ZV", SampleTables::Command);
    const ConsoleIdentity alice{1000, "alice"};
    struct Case {
        ConsoleIdentity who;
        const char* named;
        bool delivered;
    };
    const Case cases[] = {
        {alice, "alice", true},
        {alice, "admin", false},
        {alice, "alice ", false},  // the whole name, as authorisation compares it
        {ConsoleIdentity{0, "root"}, "admin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who.account) + " naming '" + c.named + "'");
        SampleTables::ClearObservations();
        auto out = Run("ACTION n1:h:ZEVB \"" + std::string(c.named) + "\" ZV JVMSTAT Type=T", c.who);
        auto seen = SampleTables::Observed().commands;
        if (c.delivered) {
            EXPECT_EQ(out.back(), "OK");
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].user, c.named);
        } else {
            EXPECT_EQ(out, (std::vector<std::string>{
                               "ERROR only root may run a command as another user: you are alice"}));
            EXPECT_TRUE(seen.empty());
        }
    }
    EXPECT_EQ(ConsoleAccountName(0), "root");
    EXPECT_EQ(ConsoleAccountName(4012345), "4012345");
}

TEST_F(ConsoleSessionTest, AStreamEndedByAnExceptionLeavesNoRequestOpen) {
    // The writer fails once, as a client connection may; the request it was streaming must not
    // stay on the table's push list.
    bool failed = false;
    std::vector<std::string> out;
    ConsoleSession::Run(
        "STREAM SAMPEVT",
        [&](const std::string& text) {
            if (!failed) {
                failed = true;
                throw std::runtime_error("the client went away");
            }
            out.push_back(text);
            return true;
        },
        [] { return true; }, ConsoleIdentity{0, "root"});
    EXPECT_EQ(out, (std::vector<std::string>{"ERROR the request failed inside the agent"}));
    for (TableManager* manager : FrameworkState::instance().managers())
        EXPECT_EQ(manager->GetVuaxoList().Count(), 0u) << manager->TableName();
}

// A text keeps the line break it was written with; a row shows none of it, and any other
// line break or control character in a text as one blank.
TEST_F(ConsoleSessionTest, ATextShowsNoTrailingLineBreakAndBlanksForOtherControls) {
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    struct Case {
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {"items.\n", "items."},
        {"items.\r\n", "items."},
        {"items.", "items."},
        {"two\nlines", "two lines"},
        {"two\r\nlines", "two lines"},
        {"car\rreturn", "car return"},
        {"tab\there\x01\x7f!", "tab here  !"},
        {"twice\n\n", "twice"},
        {"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SampleTables::SetRows({{"n1", c.stored, 1}});
        auto out = Run("QUERY SAMPLE");
        ASSERT_EQ(out.size(), 3u);
        const std::size_t width = std::max<std::size_t>(4, c.shown.size());
        EXPECT_EQ(out[0], "originnode  " + Padded("name", width + 2) + "value");
        EXPECT_EQ(out[1], Padded("n1", 12) + Padded(c.shown, width + 2) + "1");
    }
}

// A stream lays out its head line and first rows as a QUERY of those rows would; a later row
// keeps those places, and a wider value pushes only its own line.
TEST_F(ConsoleSessionTest, AStreamIsAsWideAsItsFirstRows) {
    AXO_Subnode_Register("n1:host:ZEVB", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    bool done = false;
    StreamClient client("STREAM SAMPEVT", [&](const std::vector<std::string>&) { return !done; });
    EXPECT_TRUE(client.waitForLines(1));
    const std::vector<std::vector<sampevt_data_t>> batches = {
        {SampleTables::EventRow("n1:host:ZEVB", "short", 1), SampleTables::EventRow("n1:host:ZEVB", "a longer one", 22)},
        {SampleTables::EventRow("n1:host:ZEVB", "this is wider than those", 3)},
        {SampleTables::EventRow("n1:host:ZEVB", "fits", 4)},
    };
    std::size_t expected = 1;
    for (const auto& batch : batches) {
        EXPECT_EQ(SampleTables::Push(batch), 0u);
        expected += batch.size() + (expected == 1 ? 1 : 0);
        EXPECT_TRUE(client.waitForLines(expected));
    }
    client.change([&] { done = true; });
    const std::vector<std::string>& lines = client.finish();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "STREAMING ZVS.SAMPEVT",
                         "originnode    text          severity",
                         "n1:host:ZEVB  short         1",
                         "n1:host:ZEVB  a longer one  22",
                         "n1:host:ZEVB  this is wider than those  3",
                         "n1:host:ZEVB  fits          4",
                         "END",
                     }));
    // The first rows as a QUERY of them shows them.
    SampleTables::SetRows({{"n1:host:ZEVB", "short", 1}, {"n1:host:ZEVB", "a longer one", 22}});
    auto queried = Run("QUERY SAMPLE");
    ASSERT_EQ(queried.size(), 4u);
    EXPECT_EQ(queried[1].size(), lines[2].size());
    EXPECT_EQ(queried[2].size(), lines[3].size());
}

// A large answer gives its memory back once no other large answer is in flight, and never
// while its client still waits for the answer's last line.
TEST_F(ConsoleSessionTest, TheHeapIsTrimmedOnceLargeAnswersAreOverNotInsideThem) {
    // A burst that goes on trims its heap every steady trim all the same (30 s by default): a
    // burst that the machine's load draws out that long would be trimmed inside it. This one
    // is over long before the steady trim it is given.
    FrameworkTest::SetSteadyTrim(std::chrono::hours(24));
    AXO_Subnode_Register("n1", "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    // Over 1 MiB of rows.
    std::vector<SampleTables::Row> rows;
    for (int i = 0; i < 22000; ++i)
        rows.push_back({"n1", "row" + std::to_string(i), i});
    SampleTables::SetRows(rows);
    const std::string last = "OK 22000 rows";
    // The count is the process's: a large answer of an earlier test in the process (a run of
    // the whole suite, a repeated run) is trimmed a second after it ends, on the console's own
    // thread, which a loaded machine may hold back into this test. Those trims are over first.
    ASSERT_TRUE(ConsoleSession::WaitForHeapTrims(std::chrono::seconds(60)));
    const int before = heapTrims.load();
    auto trims = [&] { return heapTrims.load() - before; };

    // A second large answer stays in flight: its client takes its first line, then waits.
    std::mutex mutex;
    std::condition_variable changed;
    bool heldStarted = false;
    bool heldReleased = false;
    std::string heldLast;
    std::thread held([&] {
        ConsoleSession::Run(
            "QUERY SAMPLE",
            [&](const std::string& text) {
                std::unique_lock<std::mutex> hold(mutex);
                heldStarted = true;
                heldLast = text;
                changed.notify_all();
                changed.wait(hold, [&] { return heldReleased; });
                return true;
            },
            [] { return false; }, ConsoleIdentity{0, "root"});
    });
    {
        std::unique_lock<std::mutex> hold(mutex);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(60), [&] { return heldStarted; }));
    }
    int trimsAtLastLine = -1;
    ConsoleSession::Run(
        "QUERY SAMPLE",
        [&](const std::string& text) {
            if (text == last)
                trimsAtLastLine = trims();
            return true;
        },
        [] { return false; }, ConsoleIdentity{0, "root"});
    EXPECT_EQ(trimsAtLastLine, 0);
    // While the other answer is in flight, the burst is not over.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(trims(), 0);
    {
        std::lock_guard<std::mutex> hold(mutex);
        heldReleased = true;
        changed.notify_all();
    }
    held.join();
    EXPECT_EQ(heldLast, last);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (trims() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(trims(), 1);
}

TEST_F(ConsoleSessionTest, PrintSelfLeavesTheTraceSettingsAsTheyWere) {
    TAV6_Configure("*=0x80,ZEVOTHER=0x01");
    auto printed = Run("QUERY SAMPLE FORMAT=PRINTSELF");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "OK 0 rows");
    EXPECT_NE(printed.front().find("vuaxo @"), std::string::npos) << printed.front();
    // No component keeps a setting of its own that it did not have: the framework's own
    // component still follows the default afterwards.
    EXPECT_EQ(TAV6_Components(), (std::vector<std::string>{"ZEVOTHER"}));
    EXPECT_EQ(TAV6_FlagsFor("ZEVOTHER"), 0x01u);
    TAV6_SetFlags("*", 0x81);
    EXPECT_EQ(TAV6_FlagsFor("VUAXO"), 0x81u);
    TAV6_Reload();
}

// A console with a short client limit, served on a thread of the test.
class ConsoleServerTest : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        console_ = std::make_unique<zevtest::ServedConsole>(LimitMs);
        ASSERT_TRUE(console_->started()) << console_->error();
    }
    void TearDown() override {
        console_.reset();
        FrameworkFixture::TearDown();
    }

    int connectClient() {
        const int fd = zevtest::connectLocal(console_->path());
        EXPECT_GE(fd, 0) << std::strerror(errno);
        return fd;
    }

    static constexpr int LimitMs = 1000;
    std::unique_ptr<zevtest::ServedConsole> console_;
};

// A burst of clients that all connect before the console accepts any: each connect succeeds,
// and each client reads an answer or the busy line.
TEST_F(ConsoleServerTest, ABurstOfClientsEachGetsAnAnswerOrTheBusyLine) {
    const int Clients = 64;
    console_->pause(true);
    std::vector<int> clients;
    for (int i = 0; i < Clients; ++i) {
        int fd = zevtest::connectLocal(console_->path(), SOCK_NONBLOCK);
        ASSERT_GE(fd, 0) << "client " << i << ": " << std::strerror(errno);
        ASSERT_EQ(::send(fd, "SUBNODES\n", 9, MSG_NOSIGNAL), 9);
        clients.push_back(fd);
    }
    console_->pause(false);
    int answered = 0, busy = 0;
    for (int fd : clients) {
        std::string text = zevtest::readUntilClosed(fd, std::chrono::seconds(30));
        ::close(fd);
        if (text == "ERROR the console is busy\n")
            ++busy;
        else if (text.find("OK ") != std::string::npos && text.find("subnodes\n") != std::string::npos)
            ++answered;
        else
            ADD_FAILURE() << "unanswered client: [" << text << "]";
    }
    EXPECT_EQ(answered + busy, Clients);
    EXPECT_GT(answered, 0);
}

// A connection that gets no thread is told why in one ERROR line before the console closes it,
// as a client the console is too busy for is: every time, whether or not the client's request
// has come yet, and the trace says so each time; once threads are back the console serves as
// before.
TEST_F(ConsoleServerTest, AClientThatGetsNoThreadReadsWhyInOneLine) {
    const std::string refusal = "ERROR no thread to serve the request: " + std::string(std::strerror(EAGAIN)) + "\n";
    TAV6_Capture capture;
    {
        zevtest::RefusedThreads refused;
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const int fd = connectClient();
            ASSERT_GE(fd, 0);
            // Half of them send their request line, as zevctl does, before or after the console
            // has closed on them: a send that fails leaves the line to be read all the same.
            if (i % 2 == 0) (void)!::send(fd, "SUBNODES\n", 9, MSG_NOSIGNAL);
            EXPECT_EQ(zevtest::readUntilClosed(fd, std::chrono::seconds(30)), refusal);
            ::close(fd);
        }
    }
    EXPECT_EQ(capture.count("console: no thread to serve a request, its client is told so and closed: " +
                            std::string(std::strerror(EAGAIN))),
              8u);
    const int fd = zevtest::sendRequestLine(console_->path(), "SUBNODES");
    ASSERT_GE(fd, 0);
    const std::string answer = zevtest::readUntilClosed(fd, std::chrono::seconds(30));
    ::close(fd);
    EXPECT_EQ(zevtest::lastLine(answer).rfind("OK ", 0), 0u) << answer;
}

// While the system has no descriptor, or no memory, for a waiting connection, accepting pauses:
// the trace says which of them the system lacked, and that the console accepts again once there
// is one; the waiting client is then served, each time.
TEST_F(ConsoleServerTest, AShortageThatPausesAcceptingIsToldForWhatItIs) {
    const struct {
        const char* name;
        int error;
        std::string begins;
        std::string ends;
    } cases[] = {
        {"descriptors", EMFILE,
         "console: no descriptor for a waiting connection, accepting again once one is back: " +
             std::string(std::strerror(EMFILE)),
         "console: accepting again: a descriptor is back"},
        {"memory", ENOMEM,
         "console: no memory for a waiting connection, accepting again once there is: " +
             std::string(std::strerror(ENOMEM)),
         "console: accepting again: there is memory again"},
    };
    for (const auto& c : cases) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(std::string(c.name) + (attempt ? ", again" : ""));
            TAV6_Capture capture;
            int fd = -1;
            {
                zevtest::RefusedCalls refused(zevtest::RefusedCalls::Accept, c.error);
                fd = zevtest::sendRequestLine(console_->path(), "SUBNODES");
                ASSERT_GE(fd, 0);
                for (int i = 0; i < 3000 && refused.refused() == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ASSERT_GE(refused.refused(), 1);
            }
            const std::string answer = zevtest::readUntilClosed(fd, std::chrono::seconds(30));
            ::close(fd);
            EXPECT_EQ(zevtest::lastLine(answer).rfind("OK ", 0), 0u) << answer;
            EXPECT_EQ(capture.count(c.begins), 1u);
            EXPECT_EQ(capture.count(c.ends), 1u);
            EXPECT_EQ(capture.count(c.error == EMFILE ? "no memory" : "no descriptor"), 0u);
        }
    }
}

TEST_F(ConsoleServerTest, OneDeadlineCoversTheWholeRequestLine) {
    int fd = connectClient();
    // A byte every 100 ms, never a line end: each gap is short, the whole is not.
    const auto start = std::chrono::steady_clock::now();
    const auto trickleEnds = start + std::chrono::seconds(8);
    std::string answer;
    char buffer[256];
    while (std::chrono::steady_clock::now() < trickleEnds) {
        ::send(fd, "Q", 1, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    long long took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    EXPECT_EQ(answer, "ERROR no request received\n");
    EXPECT_LT(took, 8000);
}

namespace {

// A listening socket at `path`, as a console serves it; -1 when it cannot be made.
int listenAt(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool answersConnect(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

}  // namespace

// Another user's agent serves a socket in a shared, writable folder: a console started there
// cannot reach it, and must neither take it for stale nor remove it. As root, whom no mode
// shuts out, the console starts in a child that runs as nobody.
TEST(ConsoleServerStartTest, ALiveSocketTheProbeCannotReachIsLeftInPlace) {
    char dir[] = "/tmp/zevconsoleXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/console.sock";
    int live = listenAt(path);
    ASSERT_GE(live, 0) << std::strerror(errno);
    struct stat bound {};
    ASSERT_EQ(::lstat(path.c_str(), &bound), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chmod(dir, 0777), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    } else {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    }
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        // Left to the process's end: a console that did start must not remove the socket.
        ConsoleServer* server = new ConsoleServer;
        std::string error;
        bool started = server->Start(path, error);
        (void)!::write(report[1], error.data(), error.size());
        ::_exit(started ? 1 : 0);
    }
    ::close(report[1]);
    std::string error;
    char buffer[256];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            error.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the console started over the live socket";
    EXPECT_EQ(error, "cannot tell whether a console serves " + path +
                         ": Permission denied (it may be another user's); the socket is left in place");
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, bound.st_ino);
    ::close(live);
    ::unlink(path.c_str());
    ::unlink((path + ".lock").c_str());
    ::rmdir(dir);
}

// Consoles started at once on one path, over a stale socket as a killed agent leaves it:
// exactly one serves, each other one is told that another console serves the path.
TEST(ConsoleServerStartTest, OfConsolesStartedAtOnceOnOnePathOneServes) {
    char dir[] = "/tmp/zevconsoleXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/console.sock";
    const int Rounds = 20;
    const int Consoles = 8;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int stale = listenAt(path);
        ASSERT_GE(stale, 0) << std::strerror(errno);
        ::close(stale);
        std::vector<std::unique_ptr<ConsoleServer>> servers;
        for (int i = 0; i < Consoles; ++i)
            servers.push_back(std::make_unique<ConsoleServer>());
        std::vector<std::string> errors(Consoles);
        std::vector<char> started(Consoles, 0);
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < Consoles; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                started[i] = servers[i]->Start(path, errors[i]);
            });
        while (ready.load() < Consoles)
            std::this_thread::yield();
        go = true;
        for (std::thread& t : threads)
            t.join();
        int serving = 0;
        for (int i = 0; i < Consoles; ++i) {
            if (started[i])
                ++serving;
            else
                EXPECT_EQ(errors[i].rfind("another console serves " + path, 0), 0u) << errors[i];
        }
        ASSERT_EQ(serving, 1);
        EXPECT_TRUE(answersConnect(path)) << "no console listens on the path";
        servers.clear();
        // The one that served removed its socket and its lock file.
        struct stat st {};
        EXPECT_NE(::lstat(path.c_str(), &st), 0);
        EXPECT_NE(::lstat((path + ".lock").c_str(), &st), 0);
    }
    ::rmdir(dir);
}

namespace {

// A product whose commands for one subnode wait until the test lets them go, as commands for
// a server whose peer does not answer do; every other command answers at once.
const char* const HeldSubnode = "held:h:ZEVB";
std::mutex heldMutex;
std::condition_variable heldChanged;
int heldCommands = 0;
bool heldReleased = false;

long HoldingCommand(VuaxoAutomationCapsule* capsule) {
    vuaxo* request = capsule->Request();
    long result = 0;
    if (request && std::string(request->DestinationNode()) == HeldSubnode) {
        std::unique_lock<std::mutex> hold(heldMutex);
        ++heldCommands;
        heldChanged.notify_all();
        heldChanged.wait(hold, [] { return heldReleased; });
        result = 21;
    }
    capsule->SetResults(result);
    capsule->SetMessage("done");
    if (request)
        request->FinishedAutomationCommand(capsule);
    return result;
}

// Lets the held commands go when the test ends, also when it fails half way.
struct HeldCommandsRelease {
    HeldCommandsRelease() {
        std::lock_guard<std::mutex> hold(heldMutex);
        heldCommands = 0;
        heldReleased = false;
    }
    ~HeldCommandsRelease() { release(); }
    void release() {
        std::lock_guard<std::mutex> hold(heldMutex);
        heldReleased = true;
        heldChanged.notify_all();
    }
};

// Everything the console sends on the connection until it closes it.
std::string answerOf(int fd) { return zevtest::readUntilClosed(fd, std::chrono::seconds(60)); }

// While HeldSubnode's share is full, every other request is answered and HeldSubnode's
// command is refused as busy; `answer` sends a line and reads its whole answer.
template <class Answer>
void expectRoomForEverythingElse(const std::string& user, Answer answer) {
    struct Case {
        std::string line;
        std::string answerStart;
        std::string answerEnd;
    };
    const Case others[] = {
        {"SUBNODES\n", "SUBNODE held:h:ZEVB", "OK 2 subnodes\n"},
        {"TABLES\n", "TABLE ZVS.SAMPLE", "OK 2 tables\n"},
        {"QUERY SAMPLE\n", "originnode", "OK 0 rows\n"},
        {"ACTION other:h:ZEVB " + user + " ZV DUMPJVM\n", "RESULT 0", "OK\n"},
        {"ACTION " + std::string(HeldSubnode) + " " + user + " ZV DUMPJVM\n", "ERROR the console is busy\n",
         "ERROR the console is busy\n"},
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.line);
        std::string text = answer(c.line);
        EXPECT_EQ(text.rfind(c.answerStart, 0), 0u) << text;
        ASSERT_GE(text.size(), c.answerEnd.size()) << text;
        EXPECT_EQ(text.substr(text.size() - c.answerEnd.size()), c.answerEnd) << text;
    }
}

// The held subnode and one other, whose commands HoldingCommand answers.
void serveHeldAndOtherSubnodes() {
    for (const char* name : {HeldSubnode, "other:h:ZEVB"})
        AXO_Subnode_Register(name, "aff", "ZV", "01.30.00");
    AXO_Subnode_SendRequest();
    AXO_RegisterCommandCallback("ZV", HoldingCommand);
}

// None of the held connections has been answered yet.
void expectUnanswered(const std::vector<int>& held) {
    for (int fd : held) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0);
    }
}

}  // namespace

// Commands that one subnode holds up fill only that subnode's share of the console: while a
// full share of them waits, listings, queries and another subnode's command are answered and
// one command too many for the held subnode is refused as busy; the held commands are
// answered once they are let go.
TEST_F(ConsoleServerTest, CommandsHeldUpByOneSubnodeLeaveRoomForEverythingElse) {
    serveHeldAndOtherSubnodes();
    HeldCommandsRelease release;
    const std::string user = ConsoleAccountName(::geteuid());
    auto ask = [&](const std::string& line) {
        int fd = connectClient();
        EXPECT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
        return fd;
    };

    const int Held = 32;
    std::vector<int> held;
    for (int i = 0; i < Held; ++i)
        held.push_back(ask("ACTION " + std::string(HeldSubnode) + " " + user + " ZV DUMPJVM\n"));
    {
        std::unique_lock<std::mutex> hold(heldMutex);
        ASSERT_TRUE(heldChanged.wait_for(hold, std::chrono::seconds(60), [&] { return heldCommands == Held; }))
            << heldCommands << " commands reached the product";
    }

    expectRoomForEverythingElse(user, [&](const std::string& line) {
        int fd = ask(line);
        std::string text = answerOf(fd);
        ::close(fd);
        return text;
    });

    // Nothing was answered for the held commands meanwhile; once let go, each is.
    expectUnanswered(held);
    release.release();
    for (int fd : held) {
        EXPECT_EQ(answerOf(fd), "RESULT 21\nMESSAGE done\nOK\n");
        ::close(fd);
    }
}

namespace {

// A product whose ZVS.SAMPLE requests, while `queriesWait` is on, wait on HeldSubnode's peer
// until the test lets them go, as queries that need a fresh sample from a silent peer do.
std::atomic<bool> queriesWait{false};
int waitingQueries = 0;
int refusedWaits = 0;

void WaitOnHeldSubnode() {
    if (!queriesWait)
        return;
    if (AXO_Subnode_BeginWait(HeldSubnode) != 0) {
        std::lock_guard<std::mutex> hold(heldMutex);
        ++refusedWaits;
        return;
    }
    {
        std::unique_lock<std::mutex> hold(heldMutex);
        ++waitingQueries;
        heldChanged.notify_all();
        heldChanged.wait(hold, [] { return heldReleased; });
    }
    AXO_Subnode_EndWait();
}

}  // namespace

// Queries that wait on one subnode's peer wait on that subnode's share, as its commands do:
// while a full share of them waits, listings, other queries and another subnode's command are
// answered; one query too many is told there is no room and does not wait, and a command for
// the held subnode is refused as busy. Once the queries are answered, their room is free again.
TEST_F(ConsoleServerTest, QueriesWaitingOnOneSubnodeLeaveRoomForEverythingElse) {
    serveHeldAndOtherSubnodes();
    HeldCommandsRelease release;
    {
        std::lock_guard<std::mutex> hold(heldMutex);
        waitingQueries = 0;
        refusedWaits = 0;
    }
    SampleTables::SetTakeSampleHook(WaitOnHeldSubnode);
    queriesWait = true;
    const std::string user = ConsoleAccountName(::geteuid());
    auto ask = [&](const std::string& line) {
        int fd = connectClient();
        EXPECT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
        return fd;
    };
    auto answer = [&](const std::string& line) {
        int fd = ask(line);
        std::string text = answerOf(fd);
        ::close(fd);
        return text;
    };

    const int Held = 32;
    std::vector<int> held;
    for (int i = 0; i < Held; ++i)
        held.push_back(ask("QUERY SAMPLE\n"));
    {
        std::unique_lock<std::mutex> hold(heldMutex);
        ASSERT_TRUE(heldChanged.wait_for(hold, std::chrono::seconds(60), [&] { return waitingQueries == Held; }))
            << waitingQueries << " queries wait";
    }
    // One more finds the share full: it is answered without waiting.
    EXPECT_EQ(answer("QUERY SAMPLE\n"), "originnode  name  value\nOK 0 rows\n");
    {
        std::lock_guard<std::mutex> hold(heldMutex);
        EXPECT_EQ(refusedWaits, 1);
    }
    // A thread that serves no console request waits where it is.
    EXPECT_EQ(AXO_Subnode_BeginWait(HeldSubnode), 0);
    AXO_Subnode_EndWait();

    queriesWait = false;
    expectRoomForEverythingElse(user, answer);

    expectUnanswered(held);
    release.release();
    for (int fd : held) {
        EXPECT_EQ(answerOf(fd), "originnode  name  value\nOK 0 rows\n");
        ::close(fd);
    }
    // The queries have left the held subnode's share: its command has room again.
    EXPECT_EQ(answer("ACTION " + std::string(HeldSubnode) + " " + user + " ZV DUMPJVM\n"),
              "RESULT 21\nMESSAGE done\nOK\n");
}
