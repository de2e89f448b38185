// The profiler restrictions file: its line rules and the filter of requested letters, on a
// fixture in the file's real form (CRLF lines, comments, repeated commas, a line longer
// than the line buffer, other platforms' lines).
#include "FakeAgentTasks.h"

#include "agent/core/ZEVAgent.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using Entry = ZEVAgent::ProfilerRestrictionTableEntry;

// Each case feeds one raw line to the entry builder. A null entry is expected where the first
// field is not SOLARIS (in any case), where no mask follows, or where the line is empty, blank or
// a comment. Otherwise the mask comes back trimmed of blanks and tabs, and the letters come back
// upper-cased: " hm " gives "HM". The second case shows that runs of commas act as one separator,
// and that a field after the letters ("x") is dropped.
TEST(RestrictionLine, FieldRules) {
    struct Case {
        const char* line;
        bool entry;
        const char* mask;
        const char* letters;
    } cases[] = {
        {"solaris , 1.4.2* , hm ", true, "1.4.2*", "HM"},
        {"SOLARIS,,,1.3*,,,MH,,x", true, "1.3*", "MH"},
        {"SOLARIS,*", true, "*", ""},
        {"\tSolaris\t,1.5 b*,gT", true, "1.5 b*", "GT"},
        {"AIX,*,H", false, nullptr, nullptr},
        {"SOLARIS", false, nullptr, nullptr},
        {"SOLARIS,,,", false, nullptr, nullptr},
        {",,,", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
        {"# SOLARIS,*,H", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The builder hands back an owned pointer or null. The unique_ptr frees it at the end of
        // each pass.
        std::unique_ptr<Entry> entry(Entry::buildProfilerRestrictionTableEntry(c.line));
        // An ASSERT rather than an EXPECT, so a wrongly null entry ends the test before the field
        // checks below would read through it.
        ASSERT_EQ(entry != nullptr, c.entry);
        if (!entry) continue;
        EXPECT_EQ(std::string(entry->getMask()), c.mask);
        EXPECT_EQ(std::string(entry->getRestrictedTypes()), c.letters);
    }
}

class RestrictionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array. dir keeps
        // a copy of the directory name it made.
        char pattern[] = "/tmp/zev-restrict-XXXXXX";
        dir = mkdtemp(pattern);
        // The framework is reset and the fake tasks are installed before any agent is built, so
        // each test starts from the same state.
        FrameworkTest::Reset();
        FakeAgentTasks::install("6.1");
        // A minimal agent configuration. The tests below expect the agent to look for
        // ZEVProfilerRestrictions.ini beside it: without install() they expect message ZEV0082W.
        std::ofstream(dir + "/zev.xml") << "<ZEVAgentConfiguration WASInstanceRoot=\"/p\"/>\n";
    }
    void TearDown() override {
        // Removes the directory together with whatever install() wrote into it.
        std::string command = "rm -rf " + dir;
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    void install(const std::string& content) {
        // Binary mode writes the content byte for byte, so CRLF line ends reach the agent's reader
        // as they are in the real file.
        std::ofstream(dir + "/ZEVProfilerRestrictions.ini", std::ios::binary) << content;
    }
    std::unique_ptr<ZEVAgent> build() {
        // Each call makes a new agent from dir/zev.xml. The restriction table is read while the
        // agent is built, so install() must come first.
        return std::unique_ptr<ZEVAgent>(new ZEVAgent((dir + "/zev.xml").c_str()));
    }
    std::string dir;
};

TEST_F(RestrictionsFile, FixtureFiltersAsTheFirstMatchingLineSays) {
    // The fixture is read in binary mode too, so its CRLF ends and its long line are passed on
    // unchanged.
    std::ifstream fixture(ZEV_CORE_FIXTURES "/ZEVProfilerRestrictions.ini", std::ios::binary);
    std::stringstream content;
    content << fixture.rdbuf();
    // A size floor, so that a missing or empty fixture fails here instead of passing the checks
    // below with an empty table.
    ASSERT_GT(content.str().size(), 5000u);
    install(content.str());
    TAV6_Capture capture;
    auto agent = build();
    // No ZEV0082W: the installed file was found and read.
    EXPECT_EQ(capture.count("ZEV0082W"), 0u);
    // solaris 1.4.2*, 1.3.1*, 1.4.2_05*, the second piece of the long line, SOLARIS,*, 1.6*.
    EXPECT_EQ(agent->restrictionCount(), 6u);
    struct Case {
        const char* jvm;
        const char* requested;
        const char* allowed;
        const char* removed;
    } cases[] = {
        {"1.4.2_05-b04", "GHMT", "GT", "HM"},  // two masks match: the first decides
        {"1.4.2", "hm", "", "hm"},
        {"1.3.1_01", "GHMT", "GT", "HM"},      // removed in the order of the request
        {"7.7.1", "CW", "C", "W"},              // from the piece after 4095 characters
        {"1.6.0", "GH", "GH", ""},              // SOLARIS,* hides the 1.6* line
        {"Vendor VM 2.3", "H", "H", ""},        // AIX,*,H does not apply here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jvm);
        // removed starts as "stale" so the checks show that a matching line overwrites it.
        RWCString removed("stale");
        // Each case returns the allowed letters and reports the removed ones. For "1.4.2_05-b04"
        // asking "GHMT", the first matching mask removes H and M, leaving "GT".
        RWCString allowed = agent->filterProfilerCollectionTypes(c.jvm, c.requested, &removed);
        EXPECT_EQ(std::string(allowed.data()), c.allowed);
        EXPECT_EQ(std::string(removed.data()), c.removed);
        // The same call with a null removed pointer must still return the same allowed letters.
        EXPECT_EQ(std::string(agent->filterProfilerCollectionTypes(c.jvm, c.requested, nullptr).data()),
                  c.allowed);
    }
}

TEST_F(RestrictionsFile, NoMatchLeavesTheLettersAndTheRemovedText) {
    // A single LF-ended line that restricts H and M for masks starting "1.4.2".
    install("SOLARIS,1.4.2*,HM\n");
    auto agent = build();
    RWCString removed("untouched");
    // "1.5.0" matches no mask, so every requested letter comes back and the removed text is left
    // as it was.
    EXPECT_EQ(std::string(agent->filterProfilerCollectionTypes("1.5.0", "CHM", &removed).data()), "CHM");
    EXPECT_EQ(std::string(removed.data()), "untouched");
    // Masks compare with case.
    EXPECT_EQ(std::string(agent->filterProfilerCollectionTypes("1.4.2", "CHM", &removed).data()), "C");
}

TEST_F(RestrictionsFile, MissingFileCostsMessage82AndStartUpGoesOn) {
    TAV6_Capture capture;
    auto agent = build();
    // Message ZEV0082W appears once for the missing file.
    EXPECT_EQ(capture.count("ZEV0082W"), 1u);
    // Despite the missing file, the agent still reports its start-up as OK.
    EXPECT_EQ(agent->isInitializationOK(), 1);
    EXPECT_EQ(agent->restrictionCount(), 0u);
    // Reading a path that does not exist directly returns 42, and the table stays empty.
    EXPECT_EQ(agent->buildProfilerRestrictionTable((dir + "/none.ini").c_str()), 42u);
    // With an empty table, every requested letter is allowed.
    EXPECT_EQ(std::string(agent->filterProfilerCollectionTypes("1.4.2", "HM", nullptr).data()), "HM");
}

}  // namespace
