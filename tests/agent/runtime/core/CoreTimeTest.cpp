// Time stamps under a local zone with daylight saving (TZ is set for this process).
#include "agent/runtime/ZEVTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Builds a time from a local wall-clock reading; RWDate takes the day before the month, so
// local(14, 7, 2006, ...) is 14 July 2006.
ZEVTime local(unsigned day, unsigned month, unsigned year, unsigned h, unsigned m, unsigned s) {
    return ZEVTime(RWDate(day, month, year), h, m, s, RWZone::local());
}

std::string stamp(const ZEVTime& time, int length = 17) {
    char buffer[32];
    // Filling with '#' and terminating at index 31 means a call that writes nothing comes back as
    // 31 '#' characters, while a call that writes only the terminator comes back empty.
    std::memset(buffer, '#', sizeof buffer);
    buffer[31] = 0;
    time.getVUTime(buffer, length);
    return buffer;
}
}  // namespace

// The 16-character stamp is a century digit (0 for 19xx, 1 for 20xx), a two-digit year, then
// month, day, hour, minute, second and three millisecond digits: 14 July 2006 13:05:09 gives 1 06
// 07 14 13 05 09 000.
TEST(ZEVTimeTest, FrameworkStampBothWays) {
    struct Case {
        unsigned day, month, year, h, m, s;
        const char* text;
    } cases[] = {
        {14, 7, 2006, 13, 5, 9, "1060714130509000"},    // summer time
        {14, 1, 2006, 13, 5, 9, "1060114130509000"},    // winter time
        {31, 12, 1999, 23, 59, 59, "0991231235959000"},
        {1, 1, 2000, 0, 0, 0, "1000101000000000"},
        {7, 2, 2040, 6, 28, 16, "1400207062816000"},    // past the 32-bit end of 1901 seconds
    };
    for (const Case& c : cases) {
        ZEVTime time = local(c.day, c.month, c.year, c.h, c.m, c.s);
        ASSERT_NE(0UL, time.seconds());
        EXPECT_EQ(c.text, stamp(time)) << c.text;
        ZEVTime back;
        back.convertFromVUTime(c.text);
        EXPECT_EQ(time.seconds(), back.seconds()) << c.text;
    }
    // 1985 is written with century digit 1 and reads back as 2085.
    ZEVTime old = local(3, 4, 1985, 10, 0, 0);
    EXPECT_EQ("1850403100000000", stamp(old));
    ZEVTime later;
    later.convertFromVUTime("1850403100000000");
    EXPECT_EQ(local(3, 4, 2085, 10, 0, 0).seconds(), later.seconds());
}

TEST(ZEVTimeTest, StampLengthsShortAndInvalidStamps) {
    ZEVTime time = local(14, 7, 2006, 13, 5, 9);
    // A length of 16 leaves room for 15 characters and the terminator, so the last millisecond
    // digit is cut; a length of 1 leaves room for the terminator only.
    EXPECT_EQ("106071413050900", stamp(time, 16));
    EXPECT_EQ("", stamp(time, 1));
    // Lengths below 1 and the unset time write nothing, not even a terminator.
    char buffer[4] = {'a', 'b', 'c', 0};
    time.getVUTime(buffer, 0);
    EXPECT_STREQ("abc", buffer);
    time.getVUTime(buffer, -3);
    EXPECT_STREQ("abc", buffer);
    ZEVTime(0UL).getVUTime(buffer, 4);
    EXPECT_STREQ("abc", buffer);

    ZEVTime parsed = time;
    parsed.convertFromVUTime("106071413050");  // 12 characters
    // A rejected stamp sets the time to zero rather than keeping the value copied from time.
    EXPECT_EQ(0UL, parsed.seconds());
    parsed.convertFromVUTime("1061332250000000");  // no such date
    EXPECT_EQ(0UL, parsed.seconds());
    ZEVTime a, b;
    a.convertFromVUTime("1060714130509000");
    b.convertFromVUTime("1060714130509999");
    // The millisecond digits do not change the seconds count.
    EXPECT_EQ(a.seconds(), b.seconds());
}

TEST(ZEVTimeTest, JavaMillisecondsAreTheTrueInstant) {
    ZEVTime epoch;
    // Seconds count from the start of 1901: 69 years with 17 leap days is 25202 days, and times
    // 86400 that gives 2177452800 for the Java epoch.
    EXPECT_EQ(2177452800UL, epoch.convertFromJavaTime(0).seconds());
    EXPECT_EQ(2177452801UL, ZEVTime().convertFromJavaTime(1999).seconds());
    // Milliseconds are divided toward zero: 1999 adds one second, and -999 adds nothing rather
    // than taking one away.
    EXPECT_EQ(2177452800UL, ZEVTime().convertFromJavaTime(-999).seconds());
    // 13:05:09 EDT on 14 July 2006 is 17:05:09 UTC; 13:05:09 EST in January is 18:05:09 UTC.
    EXPECT_EQ(local(14, 7, 2006, 13, 5, 9).seconds(), ZEVTime().convertFromJavaTime(1152896709000LL).seconds());
    EXPECT_EQ(local(14, 1, 2006, 13, 5, 9).seconds(), ZEVTime().convertFromJavaTime(1137261909123LL).seconds());
}

TEST(ZEVTimeTest, DifferenceTextAndBrokenDownTime) {
    ZEVTime t = local(5, 3, 2006, 8, 7, 6);
    ZEVTime minuteLater = local(5, 3, 2006, 8, 8, 6);
    EXPECT_EQ(-60, t - minuteLater);
    EXPECT_EQ(60, minuteLater - t);
    // asString writes the month before the day, so 5 March reads 03/05.
    EXPECT_STREQ("03/05/2006 08:07:06", t.asString().data());
    std::tm tm{};
    local(14, 7, 2006, 13, 5, 9).extract(&tm);
    // extract fills a std::tm with years since 1900 and a zero-based month, and marks daylight
    // saving for a July time.
    EXPECT_EQ(106, tm.tm_year);
    EXPECT_EQ(6, tm.tm_mon);
    EXPECT_EQ(13, tm.tm_hour);
    EXPECT_EQ(1, tm.tm_isdst);
}
