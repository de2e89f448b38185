/*
 * Tests the TAV6 trace. Components get flag words from settings text or from ZEV_TRACE, and each
 * trace block caches its flags together with the generation they belong to, refreshing them when
 * TAV6_Flags sees a newer generation. Lines go to a capture, to a thread's taker, or to a trace
 * file named by ZEV_TRACE_FILE, which TAV6_Reload rereads. The tests cover entry and exit events,
 * hex dumps, literal percent signs, long lines, the file's ownership and mode rules, and the
 * account of lines lost to a full disk. The fixture resets the configuration before and after each
 * test, so each test starts from the default flags.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/services/TAV6.h"
#include "tests/support/TemporaryFolder.h"

// Component name of probeBlock and of traced's block, so settings naming ZEVTTEST reach both.
TAV6_UNIT("ZEVTTEST")

namespace {

// File-scope block used by most tests here.
TAV6_FUNCTION(probeBlock, "probe", 0x200);

// A second component, for settings that name one component and not another.
const TAV6_Unit otherUnit = {0x190u, 0x8000u, "other.cpp", 9, "", 0, "", 0, "ZEVOTHER", 8};
// Hand-built unit with component name ZEVOTHER; its block refers to TAV6_GenerationWord, and the
// first test expects it to follow changes for components other than ZEVTTEST.
TAV6_Block otherBlock = {&otherUnit, "other", 5, 1, &TAV6_GenerationWord, 0x800, {0ull}};

// Follows the entry/exit convention: events only when 0x40 was set at entry.
int traced(int v) {
    TAV6_FUNCTION(tb, "traced", 0x200);
    // Flags are read once, so entry and exit follow the same setting even if it changes in
    // between.
    unsigned flags = TAV6_Flags(&tb);
    if (flags & TAV6_ENTRY_EXIT) TAV6_Event(&tb, __LINE__, TAV6_EVENT_ENTRY);
    int result = v * 2;
    if (flags & TAV6_ENTRY_EXIT) TAV6_Event(&tb, __LINE__, TAV6_EVENT_EXIT_VALUE, result);
    return result;
}

class Trace : public ::testing::Test {
protected:
    // Null settings give the default configuration.
    void SetUp() override { TAV6_Configure(nullptr); }
    void TearDown() override {
        ::unsetenv("ZEV_TRACE");
        TAV6_Configure(nullptr);
    }
};

TEST_F(Trace, FlagChangeBumpsGenerationAndBlocksPickUpNewFlags) {
    // A component that no setting names has the default flags, 0x80.
    EXPECT_EQ(TAV6_Flags(&probeBlock), 0x80u);
    unsigned g0 = TAV6_Generation();
    // After a read, the block's cached generation is the current one.
    EXPECT_EQ(TAV6_CachedGeneration(&probeBlock), g0);

    // Changing one component's flags moves the global generation on, while otherBlock, a different
    // component, keeps 0x80.
    TAV6_SetFlags("ZEVTTEST", 0xC1);
    unsigned g1 = TAV6_Generation();
    EXPECT_NE(g1, g0);
    EXPECT_NE(g1, 0u);
    // The block still holds the old word until it is used again.
    EXPECT_EQ(TAV6_CachedFlags(&probeBlock), 0x80u);
    EXPECT_EQ(TAV6_Flags(&probeBlock), 0xC1u);
    // That read also stored the new generation in the block.
    EXPECT_EQ(TAV6_CachedGeneration(&probeBlock), g1);
    EXPECT_EQ(TAV6_Flags(&otherBlock), 0x80u);

    // A changed ZEV_TRACE, read again, works the same way; names match without regard to case.
    ::setenv("ZEV_TRACE", "*=0x01,zevttest=0x50", 1);
    // ZEV_TRACE is read on reload, and * sets the flags of every component that is not named.
    TAV6_Reload();
    EXPECT_NE(TAV6_Generation(), g1);
    EXPECT_EQ(TAV6_Flags(&probeBlock), 0x50u);
    EXPECT_EQ(TAV6_Flags(&otherBlock), 0x01u);

    ::unsetenv("ZEV_TRACE");
    // With ZEV_TRACE gone, the reload returns both components to 0x80.
    TAV6_Reload();
    EXPECT_EQ(TAV6_Flags(&probeBlock), 0x80u);
    EXPECT_EQ(TAV6_Flags(&otherBlock), 0x80u);
}

TEST_F(Trace, SettingsTextIsReadPerComponentAndBadEntriesAreSkipped) {
    struct Case {
        const char* settings;
        unsigned named;  // flags of ZEVCAGFR
        unsigned other;  // flags of any other component
    };
    // Null or empty settings leave every component at 0x80. * sets the default for unnamed
    // components; spaces around names, = signs and values are ignored; decimal and 0x hex both
    // parse. In the garbage case every entry except *=0x10 lacks a =, a name or a number, so both
    // components get 0x10. In the last case a value beyond 32 bits is skipped, so * stays unset
    // and the other component keeps 0x80.
    const Case cases[] = {
        {nullptr, 0x80, 0x80},
        {"", 0x80, 0x80},
        {"*=0x80,ZEVCAGFR=0xC1", 0xC1, 0x80},
        {"ZEVCAGFR=0xC1", 0xC1, 0x80},
        {"*=16", 16, 16},
        {" ZEVCAGFR = 0x41 , * = 0 ", 0x41, 0},
        {"garbage,ZEVCAGFR=zz,*=0x10,=5,ZEVCAGFR=", 0x10, 0x10},
        {"zevcagfr=7", 7, 0x80},
        {"*=0x1FFFFFFFF,ZEVCAGFR=1", 1, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "(null)");
        TAV6_Configure(c.settings);
        // TAV6_FlagsFor looks flags up by component name, without a block.
        EXPECT_EQ(TAV6_FlagsFor("ZEVCAGFR"), c.named);
        EXPECT_EQ(TAV6_FlagsFor("ZEVCLOCK"), c.other);
    }
}

TEST_F(Trace, EntryAndExitEventsAppearOnlyWith0x40) {
    struct Case {
        unsigned flags;
        bool events;
    };
    // Only the 0x40 bit matters: 0xC1 includes it, while 0x80, 0x01 and 0x10 do not.
    const Case cases[] = {{0x80, false}, {0x01, false}, {0x10, false}, {0x40, true}, {0xC1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TAV6_SetFlags("ZEVTTEST", c.flags);
        // A fresh capture for each case, so lines from an earlier case are not counted.
        TAV6_Capture capture;
        EXPECT_EQ(traced(21), 42);
        auto lines = capture.lines();
        if (!c.events) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].component, "ZEVTTEST");
        EXPECT_EQ(lines[0].function, "traced");
        EXPECT_EQ(lines[0].text, "Entry");
        // The exit value is shown in decimal and in hex: 42 is 0x2A.
        EXPECT_EQ(lines[1].text, "Exit, result 42 (0x2A)");
        // The exit event comes from a later source line than the entry event.
        EXPECT_GT(lines[1].line, lines[0].line);
    }
}

TEST_F(Trace, TitlesAndDataHoldingPercentPrintAsTheyAre) {
    TAV6_Capture capture;
    // Eight bytes are dumped, leaving out the array's terminating NUL; format-like sequences in
    // the data and in the title must be copied, not interpreted.
    const char data[] = "100%s%n\x01";
    // The dump writes two lines: the title with the byte count and address, then one row of the
    // bytes in hex and, between asterisks, as characters, with the unprintable last byte shown as
    // '.'.
    TAV6_Dump(&probeBlock, 10, data, 8, "title %s %n 100%");
    TAV6_Printf(&probeBlock, 11, "%s", "50% %d %s");
    // TAV6_PrintfFor writes on behalf of a named component and function, without a block.
    TAV6_PrintfFor("zevcutil", "SnapHex", 12, "%s", "0000-2525 *%%*");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text.rfind("title %s %n 100% (8 bytes at ", 0), 0u) << lines[0].text;
    EXPECT_NE(lines[1].text.find("31303025 73256E01"), std::string::npos) << lines[1].text;
    EXPECT_NE(lines[1].text.find("*100%s%n.*"), std::string::npos) << lines[1].text;
    EXPECT_EQ(lines[2].text, "50% %d %s");
    EXPECT_EQ(lines[3].text, "0000-2525 *%%*");
}

TEST_F(Trace, DumpWritesOneRowPerSixteenBytes) {
    unsigned char bytes[17];
    // Bytes 0x1F to 0x2F: 0x1F is unprintable and shows as '.', the rest are printable.
    for (int i = 0; i < 17; ++i) bytes[i] = static_cast<unsigned char>(0x1F + i);
    TAV6_Capture capture;
    TAV6_Dump(&probeBlock, 1, bytes, 17, "struct tm:");
    // Zero bytes give the title line alone, and so does a null data pointer; a null title leaves
    // the line starting at the space before the count.
    TAV6_Dump(&probeBlock, 2, bytes, 0, "empty");
    TAV6_Dump(&probeBlock, 3, nullptr, 4, nullptr);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text.rfind("struct tm: (17 bytes at ", 0), 0u);
    // A row holds an offset, four groups of four bytes in hex, and the characters between
    // asterisks. The 17th byte starts a second row at offset 00000010, padded with 35 spaces so
    // its character column lines up with the full row above.
    EXPECT_EQ(lines[1].text,
              "00000000  1F202122 23242526 2728292A 2B2C2D2E  *. !\"#$%&'()*+,-.*");
    EXPECT_EQ(lines[2].text, "00000010  2F" + std::string(35, ' ') + "*/*");
    EXPECT_EQ(lines[3].text.rfind("empty (0 bytes at ", 0), 0u);
    EXPECT_EQ(lines[4].text.rfind(" (4 bytes at ", 0), 0u);
}

TEST_F(Trace, LineOnBehalfOfACallerNamesItsFileFunctionAndLine) {
    TAV6_Capture capture;
    // The trailing CR LF argument is dropped from the text, which keeps the space before it.
    TAV6_PrintfFor("zevcagfr", "ZEVAgent::start", 321, "%s %s %s", "07/14/2006 13:05:09",
                   "ZEV0007I hello", "\r\n");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].component, "zevcagfr");
    EXPECT_EQ(lines[0].function, "ZEVAgent::start");
    EXPECT_EQ(lines[0].line, 321);
    EXPECT_EQ(lines[0].text, "07/14/2006 13:05:09 ZEV0007I hello ");
    // The full line is a timestamp with milliseconds, a number, the component as given,
    // function:line, then the text.
    std::regex shape(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+ zevcagfr ZEVAgent::start:321 07/14/2006 13:05:09 ZEV0007I hello $)");
    EXPECT_TRUE(std::regex_match(lines[0].full, shape)) << lines[0].full;
}

TEST_F(Trace, LongLinesAreKeptWhole) {
    std::string big(5000, 'x');
    TAV6_Capture capture;
    // 5000 characters plus the brackets come back as one line, neither cut nor split.
    TAV6_Printf(&probeBlock, 1, "<%s>", big.c_str());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "<" + big + ">");
}

// A thread's lines taken by its caller: only that thread's, as their text, and none of them
// reaches a capture; what the taker traces itself, another thread's lines and everything after
// the taker's end go where they went before. Takers nest.
TEST_F(Trace, AThreadsLinesGoToItsTakerAlone) {
    TAV6_Capture capture;
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    {
        TAV6_ThreadLines taking([&](const std::string& text) {
            outer.push_back(text);
            // A line the taker traces while handling one goes to the capture rather than back into
            // this taker.
            TAV6_Printf(&probeBlock, 2, "%s", ("from the taker: " + text).c_str());
        });
        // The trailing CR LF is removed before the taker gets the text.
        TAV6_Printf(&probeBlock, 1, "mine %d\r\n", 1);
        {
            TAV6_ThreadLines nested([&](const std::string& text) { inner.push_back(text); });
            // While the nested taker exists it alone receives this thread's lines: the dump's
            // title and its one row.
            TAV6_Dump(&probeBlock, 3, "ab", 2, "dump");
        }
        // A line from another thread is not taken and reaches the capture.
        std::thread([] { TAV6_Printf(&probeBlock, 4, "%s", "another thread"); }).join();
        TAV6_Printf(&probeBlock, 5, "%s", "mine 2");
    }
    // Once the taker is destroyed, lines reach the capture again.
    TAV6_Printf(&probeBlock, 6, "%s", "after");
    EXPECT_EQ(outer, (std::vector<std::string>{"mine 1", "mine 2"}));
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].rfind("dump (2 bytes at ", 0), 0u) << inner[0];
    std::vector<std::string> captured;
    for (const TAV6_CapturedLine& line : capture.lines()) captured.push_back(line.text);
    EXPECT_EQ(captured, (std::vector<std::string>{"from the taker: mine 1", "another thread",
                                                  "from the taker: mine 2", "after"}));
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trace file is the agent user's alone: a new one is created 0600, an existing one of
// ours is narrowed to 0600, and a path that is not a regular file of ours is refused with a
// line on standard error, the trace going there instead.
TEST_F(Trace, TraceFileIsARegularFileOfTheAgentsUserAlone) {
    char pattern[] = "/tmp/zevtracefileXXXXXX";
    // mkdtemp replaces the X's and creates the directory that holds every file of this test.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string target = dir + "/target";
    {
        std::ofstream(target) << "untouched\n";
    }
    ::chmod(target.c_str(), 0644);
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0700), 0);
    {
        std::ofstream(dir + "/ours") << "";
    }
    ::chmod((dir + "/ours").c_str(), 0644);
    // A file owned by another user can only be made as root, so that case runs only as root.
    const bool root = ::geteuid() == 0;
    if (root) {
        std::ofstream(dir + "/theirs") << "";
        ASSERT_EQ(::chown((dir + "/theirs").c_str(), 65534, 65534), 0);
        ::chmod((dir + "/theirs").c_str(), 0666);
    }

    struct Case {
        const char* name;
        bool used;
    };
    // new does not exist yet and must be created 0600; ours exists at 0644 and must be narrowed;
    // link, fifo and folder must be refused.
    std::vector<Case> cases = {{"new", true},  {"ours", true},   {"link", false},
                               {"fifo", false}, {"folder", false}};
    if (root) cases.push_back({"theirs", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        ::setenv("ZEV_TRACE_FILE", path.c_str(), 1);
        // Standard error is captured across both reloads, so both the refusal and a marker line
        // written there are seen.
        testing::internal::CaptureStderr();
        TAV6_Reload();
        TAV6_Printf(&probeBlock, __LINE__, "%s", "marker line");
        ::unsetenv("ZEV_TRACE_FILE");
        // Unsetting and reloading sends the trace back to its default output before the file is
        // examined.
        TAV6_Reload();
        const std::string errors = testing::internal::GetCapturedStderr();
        if (c.used) {
            EXPECT_EQ(errors.find("ZEV_TRACE_FILE"), std::string::npos) << errors;
            EXPECT_NE(fileText(path).find("marker line"), std::string::npos);
            struct stat st;
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        } else {
            // The refusal names the variable and the path, and the marker then goes to standard
            // error.
            EXPECT_NE(errors.find("ZEV_TRACE_FILE " + path + " is not used"), std::string::npos)
                << errors;
            EXPECT_NE(errors.find("marker line"), std::string::npos) << errors;
        }
    }
    EXPECT_EQ(fileText(target), "untouched\n");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Removes the directory and everything made in it.
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// The lines of a file, without their line ends.
std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(fileText(path));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// A disk that fills takes part of a line and then none: the first line written once there is
// room again is not glued to the stump but starts a line of its own, after one line that says how
// many were lost and why. The disk fills as a file at the process's size limit does: the write
// that reaches the limit is cut short, later ones fail.
TEST_F(Trace, ALineCutByAFullDiskIsEndedAndTheLinesLostAreCountedOnce) {
    const std::string dir = zevtest::makeTemporaryFolder("zevtracefull");
    // An empty name means the folder could not be made.
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/trace";
    ::setenv("ZEV_TRACE_FILE", path.c_str(), 1);
    TAV6_Reload();
    TAV6_Printf(&probeBlock, __LINE__, "%s", "before the disk filled");
    struct stat written {};
    ASSERT_EQ(::stat(path.c_str(), &written), 0);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    // The limit is the file's size after the first line plus 40 bytes, so only the first 40 bytes
    // of the first lost line fit.
    full.rlim_cur = static_cast<rlim_t>(written.st_size) + 40;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process;
    // the previous handler is put back afterwards.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    // Four lines: the first is cut at the limit, the other three fail, and all four count as lost.
    for (int i = 1; i <= 4; ++i) TAV6_Printf(&probeBlock, __LINE__, "lost line %d", i);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, previous);
    // Once the limit is lifted, the stump is ended and the account of the four lost lines is
    // written before this line.
    TAV6_Printf(&probeBlock, __LINE__, "%s", "after the disk had room again");
    TAV6_Printf(&probeBlock, __LINE__, "%s", "and the next");
    ::unsetenv("ZEV_TRACE_FILE");
    TAV6_Reload();

    const std::vector<std::string> lines = fileLines(path);
    // Five lines: the one before, the stump, the account, and the two written afterwards.
    ASSERT_EQ(lines.size(), 5u) << fileText(path);
    const std::regex stamp("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    // Exactly one timestamp per line shows that no line written later was appended to the stump.
    for (const std::string& line : lines)
        EXPECT_EQ(std::distance(std::sregex_iterator(line.begin(), line.end(), stamp), std::sregex_iterator()), 1)
            << "one line, one stamp: " << line;
    EXPECT_NE(lines[0].find("before the disk filled"), std::string::npos);
    // The stump of the first line lost, ended: 40 bytes of it.
    EXPECT_EQ(lines[1].size(), 40u) << lines[1];
    // The 40 bytes end before the message text, so the stump does not contain "lost line".
    EXPECT_EQ(lines[1].find("lost line"), std::string::npos) << lines[1];
    // The account uses the system's text for EFBIG, the error the refused writes gave.
    EXPECT_NE(lines[2].find("4 trace lines were lost: the trace output refused them (" +
                            std::string(std::strerror(EFBIG)) + ")"),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[3].find("after the disk had room again"), std::string::npos);
    EXPECT_NE(lines[4].find("and the next"), std::string::npos);
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
