// The agent's small services: cutting a text to a width, and the instrumentation control
// file check.
#include "agent/core/ZEVAgent.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A longer text keeps the first (or, cut at its front, the last) maximum - 3 characters with
// "..."; from a maximum of 3 down there is no room for a character beside it, and below 3 no
// room for the ellipsis either: what fits is kept. Any type but 1 cuts at the end.
TEST(TruncatedString, CutsToTheWidth) {
    const auto End = ZEVAgent::TruncateEnd;
    const auto Front = ZEVAgent::TruncateFront;
    const auto Unknown = static_cast<ZEVAgent::_StringTruncationType>(7);
    struct Case {
        const char* text;
        int maximum;
        ZEVAgent::_StringTruncationType type;
        const char* expected;
    } cases[] = {
        {"abcdefghij", 10, End, "abcdefghij"},
        {"abcdefghij", 10, Front, "abcdefghij"},
        {"abcdefghij", 8, End, "abcde..."},
        {"abcdefghij", 8, Front, "...fghij"},
        {"abcdefghij", 8, Unknown, "abcde..."},
        {"abcdefghij", 4, End, "a..."},
        {"abcdefghij", 4, Front, "...j"},
        {"abcdefghij", 3, End, "..."},
        {"abcdefghij", 3, Front, "..."},
        {"abcdefghij", 3, Unknown, "..."},
        {"abcdefghij", 2, End, "ab"},
        {"abcdefghij", 2, Front, "ij"},
        {"abcdefghij", 1, End, "a"},
        {"abcdefghij", 1, Front, "j"},
        {"abcdefghij", 0, End, ""},
        {"abcdefghij", 0, Front, ""},
        {"abcdefghij", -4, Front, ""},
        {"abc", 3, End, "abc"},
        {"abc", 3, Front, "abc"},
        {"abc", 4, End, "abc"},
        {"", 0, Front, ""},
        {nullptr, 5, End, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ZEVAgent::getTruncatedString(c.text, c.maximum, c.type).data()), c.expected)
            << (c.text ? c.text : "(null)") << " " << c.maximum << " " << c.type;
}

TEST(InstrumentationControlFile, OnlySimpleNamesOfRegularFilesInTheConfigFolder) {
    char pattern[] = "/tmp/zev-home-XXXXXX";
    std::string home = mkdtemp(pattern);
    ASSERT_EQ(mkdir((home + "/config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/config/sub").c_str(), 0700), 0);
    std::ofstream(home + "/config/instr.xml") << "<x/>\n";
    setenv("TELVORHOME", home.c_str(), 1);
    const std::string tooLong(NAME_MAX + 1, 'n');
    struct Case {
        std::string name;
        unsigned rc;
    } cases[] = {{"dir/x.xml", 157}, {"..", 157}, {".", 157}, {"a\nb", 157}, {"", 157},
                 {"missing.xml", 158}, {"sub", 158}, {"instr.xml", 0}, {tooLong, 158},
                 {"dir/" + tooLong, 157}, {tooLong + "\n", 157}};
    for (const Case& c : cases)
        EXPECT_EQ(ZEVAgent::verifyZEVIUSERFile(RWCString(c.name.c_str())), c.rc) << c.name.substr(0, 40);
    unsetenv("TELVORHOME");
    std::string command = "rm -rf " + home;
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
