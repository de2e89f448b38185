// Application trace files in a real temporary AppTraceDirectory: the names a new trace is
// given (with the clock replaced and rand's sequence replayed), and DeleteTrace on files in
// the trace format (a summary line, records, the "##" end marker).
#include "AppServerTestKit.h"

#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The value the replaced trace-name clock returns; each test sets it before asking the agent for a
// name, so the first number tried is known in advance.
long long clockSeconds = 0;
long long testClock() { return clockSeconds; }

// The fixture starts an agent for server1 with AppTraceDirectory set to a fresh traces folder
// under the fixture's dir. It swaps in the test clock for the whole test and restores the previous
// clock in TearDown.
class TraceFiles : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        // The clock is replaced before startAgent, and the clock it replaces is kept so TearDown
        // can put it back for the next test.
        previous = ZEVAgent::setTraceNameClock(&testClock);
        traces = dir + "/traces";
        // The folder must exist before the agent starts, because the agent's parameters name it as
        // the trace directory.
        fs::create_directories(traces);
        startAgent("<MonitorAppServer Name=\"server1\"/>\n", "", "AppTraceDirectory=\"" + traces + "\"");
    }
    void TearDown() override {
        ZEVAgent::setTraceNameClock(previous);
        // One test installs its own summary reader; passing nullptr here keeps that reader from
        // reaching the tests that follow.
        ZEVApplicationServerBase::setTraceSummaryReader(nullptr);
        AppServerAgent::TearDown();
    }
    // For example, 42 gives traces + "/zev42.trc", the form obtainAppTraceFileName is expected to
    // return.
    std::string pathOf(long long n) const { return traces + "/zev" + std::to_string(n) + ".trc"; }
    // The first `count` numbers tried from the clock, with rand seeded as given.
    static std::vector<long long> numbers(long long seconds, unsigned seed, int count) {
        std::srand(seed);
        // The first number is seconds mod 3600 plus 1: 7241 gives 41 + 1 = 42, and 0 gives 1.
        std::vector<long long> tried{seconds % 3600 + 1};
        while (static_cast<int>(tried.size()) < count) tried.push_back(tried.back() + std::rand() % 3600 + 1);
        // Reseeding after the walk makes the agent's own rand calls replay the sequence just
        // computed. With count 0 the loop never runs, so the call only rewinds rand.
        std::srand(seed);
        return tried;
    }
    std::size_t filesInTraces() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(traces), fs::directory_iterator()));
    }

    ZEVAgent::TraceNameClock previous = nullptr;
    std::string traces;
};

TEST_F(TraceFiles, ANewTraceIsNamedFromTheClockAndItsFileReserved) {
    struct Case {
        long long seconds;
        long long number;
    } cases[] = {{7241, 42}, {7200, 1}, {0, 1}, {3599, 3600}, {1765700000 + 59, 1765700059 % 3600 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        clockSeconds = c.seconds;
        ZEVReturnCode rc;
        RWCString path = agent->obtainAppTraceFileName(rc);
        EXPECT_EQ(static_cast<unsigned>(rc), 0u);
        EXPECT_EQ(std::string(path.data()), pathOf(c.number));
        struct stat status;
        // lstat does not follow links, so a symbolic link at the path would not pass as the
        // regular, empty, 0660 file that reserves the name.
        ASSERT_EQ(lstat(path.data(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0660u);
        EXPECT_EQ(status.st_size, 0);
        // Both 7200 and 0 give number 1, so each reserved file is removed; otherwise a later case
        // would find its name taken.
        fs::remove(path.data());
    }
}

// Whatever already stands at the first name (a file, an unreadable file, a dangling link or a
// folder), the agent must step on to the second number.
TEST_F(TraceFiles, AnythingUnderANameTakesIt) {
    clockSeconds = 7241;
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    } cases[] = {
        {"a finished trace", [](const std::string& p) { std::ofstream(p) << "server1#i#1#1#w#1\n##\n"; }},
        {"an unreadable file",
         [](const std::string& p) {
             std::ofstream(p) << "x";
             fs::permissions(p, fs::perms::none);
         }},
        {"a link to nowhere", [](const std::string& p) { fs::create_symlink("/nonexistent/zev", p); }},
        {"a directory", [](const std::string& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // numbers reseeds rand with 11, so the agent's first rand call yields the same step to
        // tried[1].
        std::vector<long long> tried = numbers(clockSeconds, 11, 2);
        c.make(pathOf(tried[0]));
        ZEVReturnCode rc;
        RWCString path = agent->obtainAppTraceFileName(rc);
        EXPECT_EQ(static_cast<unsigned>(rc), 0u);
        EXPECT_EQ(std::string(path.data()), pathOf(tried[1]));
        // remove_all is needed for the directory case and the unreadable file. The folder is
        // recreated so the agent's trace directory exists for the next case.
        fs::remove_all(traces);
        fs::create_directories(traces);
    }
}

TEST_F(TraceFiles, TenTakenNamesGive102AndNoPath) {
    // 86400 + 17 leaves 17 after mod 3600, so the first of the ten numbers is 18.
    clockSeconds = 86400 + 17;
    for (long long n : numbers(clockSeconds, 5, 10)) std::ofstream(pathOf(n)) << "";
    ASSERT_EQ(filesInTraces(), 10u);
    // Filling the folder consumed rand's values; this rewinds them so the agent tries the same ten
    // names.
    numbers(clockSeconds, 5, 0);  // rand back at the start of the sequence
    ZEVReturnCode rc;
    RWCString path = agent->obtainAppTraceFileName(rc);
    EXPECT_EQ(static_cast<unsigned>(rc), 102u);
    EXPECT_TRUE(path.isNull());
    EXPECT_EQ(filesInTraces(), 10u);

    // Nine taken: the tenth number is free and is the answer.
    fs::remove(pathOf(numbers(clockSeconds, 5, 10).back()));
    // The agent's first attempt consumed rand's values, so they are rewound before the second
    // attempt walks the same ten names.
    numbers(clockSeconds, 5, 0);
    // rc is reset so the earlier 102 cannot be mistaken for this call's answer.
    rc = ZEVReturnCode();
    path = agent->obtainAppTraceFileName(rc);
    EXPECT_EQ(static_cast<unsigned>(rc), 0u);
    EXPECT_EQ(std::string(path.data()), pathOf(numbers(clockSeconds, 5, 10).back()));
}

TEST_F(TraceFiles, TracesStartedAtOnceGetNamesOfTheirOwn) {
    clockSeconds = 7241;
    const int Starters = 8;
    std::vector<std::string> names(Starters);
    // 99 marks a slot its thread never filled, so a thread that failed to report is seen.
    std::vector<unsigned> codes(Starters, 99);
    std::vector<std::thread> threads;
    for (int i = 0; i < Starters; ++i)
        threads.emplace_back([&, i] {
            ZEVReturnCode rc;
            // The path is copied into a std::string before the returned RWCString temporary is
            // destroyed.
            names[i] = agent->obtainAppTraceFileName(rc).data();
            codes[i] = static_cast<unsigned>(rc);
        });
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> distinct;
    for (int i = 0; i < Starters; ++i) {
        EXPECT_EQ(codes[i], 0u);
        EXPECT_TRUE(fs::is_regular_file(names[i])) << names[i];
        distinct.insert(names[i]);
    }
    // Eight distinct names, each an existing regular file, show that no two threads reserved the
    // same file.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(Starters));
}

// ---- DeleteTrace --------------------------------------------------------------------------

const char* const Records = "WebContainer : 3#1765700000123#1#0#com.acme.Cart#add#cart-1#item=7#bob#10.0.0.5\n"
                            "WebContainer : 3#1765700000140#2#0#com.acme.Cart#add#cart-1# #bob#10.0.0.5\n";

// The summary's first '#' field must be this server's name, blanks around it allowed, and the file
// must end with "##\n". The table gives the answer code, the one message and whether the file
// goes.
TEST_F(TraceFiles, DeleteTraceRemovesOnlyAFinishedTraceOfThisServer) {
    auto server = makeProbe("server1", ZEVApplicationServerBase::Running);
    struct Case {
        const char* name;
        std::string content;  // written to zev12.trc; "-" for no file
        unsigned rc;
        const char* message;
        bool deleted;
    } cases[] = {
        {"finished trace of this server", std::string("server1#server1#1765700000#1#Servlet#4711\n") + Records + "##\n",
         0, "ZEV0069I", true},
        {"summary name between blanks", std::string(" server1 #i#1765700000#1#w#1\n") + Records + "##\n", 0, "ZEV0069I",
         true},
        {"only the summary and the end", "server1#i#1#1#w#1\n##\n", 0, "ZEV0069I", true},
        {"another server's trace", std::string("server2#server2#1765700000#1#Servlet#4712\n") + Records + "##\n", 107,
         "ZEV0076E", false},
        {"a name with an escaped hash", std::string("server##1#i#1#1#w#1\n") + Records + "##\n", 107, "ZEV0076E", false},
        {"no end marker", std::string("server1#i#1#1#w#1\n") + Records, 163, "ZEV0132E", false},
        {"end marker without its newline", std::string("server1#i#1#1#w#1\n") + Records + "##", 163, "ZEV0132E", false},
        {"an empty file", "", 163, "ZEV0132E", false},
        {"no file", "-", 78, "ZEV0070E", false},
    };
    const std::string path = pathOf(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing first keeps a file left by the previous case from being found by the "-" case.
        fs::remove(path);
        // Binary mode writes the content byte for byte, so the presence or absence of the final
        // newline is exactly what the case says.
        if (c.content != "-") std::ofstream(path, std::ios::binary) << c.content;
        // A new capture per case restarts the message counts, so each case sees exactly its own
        // message.
        TAV6_Capture capture;
        EXPECT_EQ(server->processDeleteAppTrace(12), c.rc);
        EXPECT_EQ(capture.count(c.message), 1u);
        // The file must still exist exactly when one was written and DeleteTrace was expected to
        // keep it.
        EXPECT_EQ(fs::exists(path), c.content != "-" && !c.deleted);
    }
    // A trace that is not there (a mistyped id) is told as such, not as a fault of the disk.
    fs::remove(path);
    // The full text pins the wording for a file that is absent, which gives 78.
    TAV6_Capture capture;
    EXPECT_EQ(server->processDeleteAppTrace(12), 78u);
    EXPECT_EQ(capture.count("ZEV0070E Application trace file " + path +
                            " could not be opened, read or deleted: the file is not there."),
              1u);
}

TEST_F(TraceFiles, DeleteTraceOpensNothingButARegularFile) {
    auto server = makeProbe("server1", ZEVApplicationServerBase::Running);
    // A FIFO would block an ordinary open until a writer came: it is refused at once.
    ASSERT_EQ(mkfifo(pathOf(5).c_str(), 0600), 0);
    TAV6_Capture capture;
    EXPECT_EQ(server->processDeleteAppTrace(5), 78u);
    EXPECT_EQ(capture.count("zev5.trc could not be opened, read or deleted: it is not a regular file."), 1u);
    // symlink_status checks the FIFO itself without opening it, and shows the refused FIFO was not
    // removed.
    EXPECT_TRUE(fs::exists(fs::symlink_status(pathOf(5))));

    // A link to a finished trace of this server is not followed: link and target stay.
    std::string target = dir + "/elsewhere.trc";
    std::ofstream(target) << "server1#i#1#1#w#1\n##\n";
    fs::create_symlink(target, pathOf(6));
    // The capture from the FIFO call is kept; its count still works because each message names a
    // different file.
    EXPECT_EQ(server->processDeleteAppTrace(6), 78u);
    EXPECT_EQ(capture.count("zev6.trc could not be opened, read or deleted: it is a symbolic link."), 1u);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(pathOf(6)));
}

// A finished trace in a folder the agent may not write stays where it is: DeleteTrace says why
// and answers no success, and a later DeleteTrace, the folder writable again, deletes it. Root
// writes any folder whatever its mode, so only another user meets this for real (the other
// causes a removal fails for, read-only folder included, are in the trace tables' tests).
TEST_F(TraceFiles, DeleteTraceInAFolderItMayNotWriteKeepsTheTrace) {
    // As root the unlink would succeed in a 0500 folder, so the case cannot arise.
    if (geteuid() == 0) GTEST_SKIP() << "root removes files from a folder whatever its mode";
    auto server = makeProbe("server1", ZEVApplicationServerBase::Running);
    std::ofstream(pathOf(8)) << "server1#i#1#1#w#1\n##\n";
    // 0500 leaves read and search but no write, so the file can be opened and read but not
    // unlinked.
    ASSERT_EQ(chmod(traces.c_str(), 0500), 0);
    TAV6_Capture capture;
    const unsigned rc = server->processDeleteAppTrace(8);
    // The mode is restored straight after the call and before any check, so a failing ASSERT
    // cannot leave a folder that TearDown cannot clear.
    ASSERT_EQ(chmod(traces.c_str(), 0700), 0);
    EXPECT_EQ(rc, 42u);
    EXPECT_EQ(capture.count("ZEV0070E Application trace file " + pathOf(8) +
                            " could not be opened, read or deleted: the agent's user has no permission for it."),
              1u);
    EXPECT_EQ(capture.count("ZEV0069I"), 0u);
    EXPECT_TRUE(fs::exists(pathOf(8)));
    // The same capture is kept, so the ZEV0069I count rising from 0 to 1 belongs to this second
    // call alone.
    EXPECT_EQ(server->processDeleteAppTrace(8), 0u);
    EXPECT_EQ(capture.count("ZEV0069I"), 1u);
    EXPECT_FALSE(fs::exists(pathOf(8)));
}

TEST_F(TraceFiles, DeleteTraceReadsTheSummaryThroughTheInstalledReader) {
    auto server = makeProbe("server1", ZEVApplicationServerBase::Running);
    // The file's own summary names no server, so only the installed reader can make it deletable.
    std::ofstream(pathOf(7)) << "written by someone#i#1#1#w#1\n##\n";
    // A reader answering 0 ends in 107 with ZEV0070E, and the file is kept.
    ZEVApplicationServerBase::setTraceSummaryReader([](const char*, RWCString&) { return 0; });
    TAV6_Capture capture;
    EXPECT_EQ(server->processDeleteAppTrace(7), 107u);
    EXPECT_EQ(capture.count("ZEV0070E"), 1u);
    EXPECT_TRUE(fs::exists(pathOf(7)));
    // A reader answering 1 with "  server1" is accepted despite the leading blanks, so the name it
    // supplies is used in place of the file's summary.
    ZEVApplicationServerBase::setTraceSummaryReader([](const char*, RWCString& name) {
        name = "  server1";
        return 1;
    });
    EXPECT_EQ(server->processDeleteAppTrace(7), 0u);
    EXPECT_FALSE(fs::exists(pathOf(7)));
}

}  // namespace
