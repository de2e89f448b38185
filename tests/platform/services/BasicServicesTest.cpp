/*
 * Exercises small platform services: environment lookup with a default, sleeping, a replaceable
 * hook for dropping handles, trace flags and environment reads made before main, the pux error
 * traps and trace line, and DOV_localtime filling a caller's std::tm under a zone with daylight
 * saving. Dropped handles are recorded in a global vector. Tests that change TZ or the trace
 * configuration restore them at the end, so later tests see the defaults.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/services/DOV.h"
#include "platform/services/MOK6.h"
#include "platform/services/NIB6.h"
#include "platform/services/TAV6.h"
#include "platform/services/pux.h"

// Names this file's trace component; the line written by puxtrerr below carries this name.
TAV6_UNIT("ZEVSTINI")

namespace {

// Both run while the program's static objects are built, before main.
const char* const staticPath = MOK6_GetEnv("PATH", nullptr);
// Builds a trace block and reads its flags inside a lambda that is called during static
// initialisation, so the flag lookup is exercised before main.
const unsigned staticFlags = [] {
    TAV6_FUNCTION(tb, "staticInit", 0x200);
    return TAV6_Flags(&tb);
}();

TEST(BasicServices, GetEnvGivesTheValueOrTheDefault) {
    ::unsetenv("ZEV_TEST_UNSET_VARIABLE");
    // An unset variable yields whatever default is passed, null included.
    EXPECT_STREQ(MOK6_GetEnv("ZEV_TEST_UNSET_VARIABLE", "NO"), "NO");
    EXPECT_EQ(MOK6_GetEnv("ZEV_TEST_UNSET_VARIABLE", nullptr), nullptr);
    ::setenv("ZEV_TEST_SET_VARIABLE", "", 1);
    // A variable set to the empty string counts as set, so the empty value wins over the default.
    EXPECT_STREQ(MOK6_GetEnv("ZEV_TEST_SET_VARIABLE", "dflt"), "");
    ::setenv("ZEV_TEST_SET_VARIABLE", "MINOR", 1);
    EXPECT_STREQ(MOK6_GetEnv("ZEV_TEST_SET_VARIABLE", "dflt"), "MINOR");
    ::unsetenv("ZEV_TEST_SET_VARIABLE");
    // A null name yields the default.
    EXPECT_STREQ(MOK6_GetEnv(nullptr, "dflt"), "dflt");
}

TEST(BasicServices, WorkDuringStaticInitialisation) {
    // The early read must match a later std::getenv, which needs PATH to be set in the test's
    // environment.
    ASSERT_NE(staticPath, nullptr);
    EXPECT_STREQ(staticPath, std::getenv("PATH"));
    EXPECT_NE(staticFlags & 0x80u, 0u);  // the default error-line flag, whatever else is set
}

TEST(BasicServices, SleepBlocksForAtLeastTheSeconds) {
    auto start = std::chrono::steady_clock::now();
    // The zero and negative counts must return so the total can be measured; the one-second call
    // alone must cover the elapsed second.
    MOK6_Sleep(0);
    MOK6_Sleep(-3);
    MOK6_Sleep(1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Handles the drop hook was called with; the test that uses it clears the vector first.
std::vector<unsigned long long> dropped;
void recordDrop(unsigned long long handle) { dropped.push_back(handle); }

TEST(BasicServices, DropCallsTheInstalledHookOnly) {
    dropped.clear();
    // With no hook installed, dropping still returns 0 and records nothing.
    EXPECT_EQ(NIB6_Drop(1), 0);
    // Installing returns the previous hook, null here, and uninstalling returns recordDrop; only
    // the drop made in between reaches the vector.
    EXPECT_EQ(NIB6_SetDropHook(recordDrop), nullptr);
    EXPECT_EQ(NIB6_Drop(0x1234567890ull), 0);
    EXPECT_EQ(NIB6_SetDropHook(nullptr), &recordDrop);
    EXPECT_EQ(NIB6_Drop(3), 0);
    EXPECT_EQ(dropped, std::vector<unsigned long long>{0x1234567890ull});
}

TEST(BasicServices, TrapsChangeNothingAndTrerrWritesItsLine) {
    TAV6_FUNCTION(tb, "callThreadEP", 0x200);
    TAV6_Configure("*=0");  // the line is written whatever the flags
    TAV6_Capture capture;
    int w1 = 0;
    int w2 = 0;
    // The trap calls return 0 and add no trace line, since the capture sees exactly one line, the
    // one from puxtrerr.
    EXPECT_EQ(puxercm(), 0);
    EXPECT_EQ(puxerfdi("zevcrect", -1, &w1, &w2, 0, 0, 1, 256, 0), 0);
    // The trailing percent sign is passed as plain text rather than as a format, and the line
    // number comes from the 77 argument.
    puxtrerr(&tb, 77, "Program exception detected in configuration manager thread 100%");
    EXPECT_EQ(puxerdm(), 0);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Program exception detected in configuration manager thread 100%");
    EXPECT_EQ(lines[0].line, 77);
    EXPECT_EQ(lines[0].component, "ZEVSTINI");
    // Null restores the default trace configuration for later tests.
    TAV6_Configure(nullptr);
}

// Runs the body with TZ set to a zone with daylight saving, then restores TZ.
class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        // Saves whether TZ was set, and its value, before switching to the CET zone, so TearDown
        // can restore it or unset it.
        const char* old = std::getenv("TZ");
        hadTz = old != nullptr;
        if (old) oldTz = old;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadTz) {
            ::setenv("TZ", oldTz.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    bool hadTz = false;
    std::string oldTz;
};

TEST_F(LocalTime, FollowsDaylightSaving) {
    struct Case {
        time_t unix;
        int year, mon, mday, hour, min, sec, isdst;
    };
    // Expected values are CET/CEST local time: the summer case is 13:05:09 UTC plus two hours,
    // 15:05:09 with isdst 1; the 2100 case needs a 64-bit time_t.
    const Case cases[] = {
        {1152882309, 2006, 6, 14, 15, 5, 9, 1},   // 2006-07-14 13:05:09 UTC, summer
        {946684799, 2000, 0, 1, 0, 59, 59, 0},    // 1999-12-31 23:59:59 UTC, winter
        {4102444800, 2100, 0, 1, 1, 0, 0, 0},     // after 2038
        {0, 1970, 0, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unix);
        struct tm out;
        // Fills the output with a byte pattern first, so any field DOV_localtime fails to write
        // fails its check instead of happening to be zero.
        std::memset(&out, 0x5A, sizeof out);
        // Returns 0 on success and -1 for a null time pointer, as the last check shows.
        EXPECT_EQ(DOV_localtime(&c.unix, &out), 0);
        EXPECT_EQ(out.tm_year + 1900, c.year);
        EXPECT_EQ(out.tm_mon, c.mon);
        EXPECT_EQ(out.tm_mday, c.mday);
        EXPECT_EQ(out.tm_hour, c.hour);
        EXPECT_EQ(out.tm_min, c.min);
        EXPECT_EQ(out.tm_sec, c.sec);
        EXPECT_EQ(out.tm_isdst, c.isdst);
    }
    struct tm out;
    EXPECT_EQ(DOV_localtime(nullptr, &out), -1);
}

}  // namespace
