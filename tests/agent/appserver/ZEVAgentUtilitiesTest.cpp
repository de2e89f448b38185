// The agent's small services: cutting a text to a width, and the instrumentation control
// file check.
#include "agent/core/ZEVAgent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(TruncatedString, CutsToTheWidth) {
    struct Case {
        const char* text;
        int maximum;
        ZEVAgent::_StringTruncationType type;
        const char* expected;
    } cases[] = {
        {"abcdefghij", 10, ZEVAgent::TruncateEnd, "abcdefghij"},
        {"abcdefghij", 8, ZEVAgent::TruncateEnd, "abcde..."},
        {"abcdefghij", 8, ZEVAgent::TruncateFront, "...fghij"},
        {"abcdefghij", 3, ZEVAgent::TruncateEnd, "abc"},
        {"abcdefghij", 2, ZEVAgent::TruncateEnd, "ab"},
        {"abcdefghij", 2, ZEVAgent::TruncateFront, "ij"},
        {"abcdefghij", 0, ZEVAgent::TruncateEnd, ""},
        {"abcdefghij", -4, ZEVAgent::TruncateFront, ""},
        {"abc", 4, ZEVAgent::TruncateEnd, "abc"},
        {nullptr, 5, ZEVAgent::TruncateEnd, ""},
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
    struct Case {
        const char* name;
        unsigned rc;
    } cases[] = {{"dir/x.xml", 157}, {"..", 157}, {".", 157}, {"a\nb", 157}, {"", 157},
                 {"missing.xml", 158}, {"sub", 158}, {"instr.xml", 0}};
    for (const Case& c : cases) EXPECT_EQ(ZEVAgent::verifyZEVIUSERFile(RWCString(c.name)), c.rc) << c.name;
    unsetenv("TELVORHOME");
    std::string command = "rm -rf " + home;
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
