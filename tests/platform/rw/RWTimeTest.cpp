/*
 * Checks that RWTime counts seconds from the start of 1901 in a count wide enough to pass both
 * 32-bit limits. It converts between that count, an RWDate with hour, minute and second, std::tm,
 * and formatted text, in UTC and in the process's local zone. For each invalid or pre-1901 input
 * tried it yields zero, the unset value. ScopedTZ pins the local zone for tests whose expectations
 * depend on it, so its lifetime must cover every local conversion in the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/rw/RWDate.h"
#include "platform/rw/RWTime.h"
#include "platform/rw/RWZone.h"

namespace {

// Sets TZ for one test and restores the previous value afterwards.
class ScopedTZ {
public:
    // Saves whether TZ was set, and its text, before overwriting it, because an unset TZ and a TZ
    // set to a value behave differently for the C library; tzset makes the new zone take effect
    // for later local-time calls.
    explicit ScopedTZ(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Restores the saved state the same way, then calls tzset again so later tests see the
    // original zone rather than the one this test cached.
    ~ScopedTZ() {
        if (had_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool had_;
    std::string old_;
};

// Offset between RWTime's count and Unix seconds: the 1970-01-01 case below expects seconds() to
// equal exactly this, and 1901-01-01 00:00:01 gives 1. That is 69 years with 17 leap days, 25202
// days × 86400 = 2177452800.
const unsigned long k1970 = 2177452800UL;

TEST(RWTime, UtcDatesRoundTripWellPast2038) {
    struct Case {
        unsigned day, month, year, h, m, s;
        unsigned long long unixSeconds;
    } cases[] = {
        {1, 1, 1970, 0, 0, 0, 0ULL},
        {7, 2, 2036, 6, 28, 15, 2085978495ULL},
        {6, 2, 2037, 6, 28, 16, 2117514496ULL}, // 2^32 seconds from 1901: a 32-bit count wraps here
        {19, 1, 2038, 3, 14, 8, 2147483648ULL}, // past the signed 32-bit Unix range
        {29, 2, 2040, 12, 0, 0, 2214129600ULL},
        {31, 12, 2199, 23, 59, 59, 7258118399ULL},
    };
    for (const auto& c : cases) {
        RWTime t(RWDate(c.day, c.month, c.year), c.h, c.m, c.s, RWZone::utc());
        // For the 2037 case the sum is 2117514496 + 2177452800 = 4294967296, one past the largest
        // 32-bit value, so seconds() must be wider than 32 bits for this to pass.
        EXPECT_EQ(c.unixSeconds + k1970, static_cast<unsigned long long>(t.seconds())) << c.year;
        std::tm tm{};
        // ASSERT ends the whole test, not just this case, if extraction fails.
        ASSERT_TRUE(t.extract(&tm, RWZone::utc()));
        // std::tm counts years from 1900 and months from 0, hence the offsets.
        EXPECT_EQ(static_cast<int>(c.year), tm.tm_year + 1900);
        EXPECT_EQ(static_cast<int>(c.month), tm.tm_mon + 1);
        EXPECT_EQ(static_cast<int>(c.day), tm.tm_mday);
        EXPECT_EQ(static_cast<int>(c.h), tm.tm_hour);
        EXPECT_EQ(static_cast<int>(c.m), tm.tm_min);
        EXPECT_EQ(static_cast<int>(c.s), tm.tm_sec);
        // Through std::tm and back, and through the plain seconds.
        EXPECT_EQ(t, RWTime(&tm, RWZone::utc()));
        // Constructing from the bare count, with no zone, must give back an equal time.
        EXPECT_EQ(t, RWTime(t.seconds()));
    }
    // 2100 is divisible by 100 but not by 400, so it has no 29 February and the day after 28
    // February is 1 March; the text format is month/day/year.
    RWTime t(RWDate(1, 3, 2100), 0, 0, 0, RWZone::utc());
    EXPECT_EQ(std::string("03/01/2100 00:00:00"), t.asString(RWZone::utc()).stdString());
}

TEST(RWTime, LocalTimesRoundTripAfter2038) {
    ScopedTZ tz("EST5EDT,M3.2.0,M11.1.0");
    RWTime t(RWDate(15, 8, 2050), 10, 20, 30, RWZone::local());
    std::tm tm{};
    // extract and asString without a zone argument use the local zone, which the ScopedTZ above
    // fixes to Eastern rules with daylight saving; August 2050 falls in daylight time.
    ASSERT_TRUE(t.extract(&tm));
    EXPECT_EQ(2050, tm.tm_year + 1900);
    // 7 is August because months count from 0.
    EXPECT_EQ(7, tm.tm_mon);
    EXPECT_EQ(15, tm.tm_mday);
    EXPECT_EQ(10, tm.tm_hour);
    EXPECT_EQ(20, tm.tm_min);
    EXPECT_EQ(30, tm.tm_sec);
    EXPECT_EQ(t, RWTime(&tm, RWZone::local()));
    EXPECT_EQ(std::string("08/15/2050 10:20:30"), t.asString().stdString());
}

TEST(RWTime, InvalidDatesGiveZero) {
    struct Case {
        unsigned day, month, year;
    } cases[] = {
        {31, 4, 2006}, {29, 2, 2006}, {29, 2, 1900}, {30, 2, 2000}, {0, 1, 2006},
        {1, 0, 2006},  {1, 13, 2006}, {32, 1, 2006}, {1, 1, 0},
    };
    for (const auto& c : cases) {
        RWDate d(c.day, c.month, c.year);
        EXPECT_FALSE(d.isValid()) << c.day << "." << c.month << "." << c.year;
        // An RWTime built from a rejected date is zero in either zone, rather than a normalised
        // neighbour such as 1 May for 31 April.
        EXPECT_EQ(0UL, RWTime(d, 12, 0, 0, RWZone::local()).seconds());
        EXPECT_EQ(0UL, RWTime(d, 12, 0, 0, RWZone::utc()).seconds());
    }
    // 1900 is not a leap year, but 2000 (divisible by 400) and 2004 are, which is why 29.2.1900
    // fails above and these pass.
    EXPECT_TRUE(RWDate(29, 2, 2000).isValid());
    EXPECT_TRUE(RWDate(29, 2, 2004).isValid());
    // Before 1901 there is no time either.
    EXPECT_EQ(0UL, RWTime(RWDate(31, 12, 1900), 12, 0, 0, RWZone::utc()).seconds());
    // One second past the start of 1901 is count 1, which leaves 0 free to serve as the unset
    // value.
    EXPECT_EQ(1UL, RWTime(RWDate(1, 1, 1901), 0, 0, 1, RWZone::utc()).seconds());
    EXPECT_EQ(0UL, RWTime(nullptr, RWZone::utc()).seconds());
    std::tm bad{};
    // tm_year 106 with tm_mon 1 is February 2006, which has no 30th day.
    bad.tm_year = 106;
    bad.tm_mon = 1;
    bad.tm_mday = 30;
    EXPECT_EQ(0UL, RWTime(&bad, RWZone::utc()).seconds());
    RWTime unset(0UL);
    EXPECT_FALSE(unset.isValid());
    EXPECT_TRUE(unset.asString().isNull());
}

TEST(RWTime, LocalZoneFollowsDaylightSaving) {
    struct Case {
        const char* tz;
        unsigned day, month, year, hour;
        unsigned utcHour; // the same instant in UTC, same day
    } cases[] = {
        {"EST5EDT,M3.2.0,M11.1.0", 15, 1, 2024, 12, 17}, // standard time, UTC-5
        {"EST5EDT,M3.2.0,M11.1.0", 1, 7, 2024, 12, 16},  // daylight time, UTC-4
        {"EST5EDT,M3.2.0,M11.1.0", 10, 3, 2024, 12, 16}, // noon on the spring-forward day
        {"EST5EDT,M3.2.0,M11.1.0", 1, 7, 2045, 12, 16},  // rules apply after 2038 too
        {"CET-1CEST,M3.5.0,M10.5.0/3", 15, 1, 2024, 12, 11},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 15, 7, 2024, 12, 10},
        {"UTC0", 15, 7, 2024, 12, 12},
    };
    for (const auto& c : cases) {
        // Each case installs its own zone. Local noon must be the same instant as utcHour o'clock
        // UTC; for example, 12:00 at UTC-5 in January equals 17:00 UTC.
        ScopedTZ tz(c.tz);
        RWDate d(c.day, c.month, c.year);
        RWTime local(d, c.hour, 0, 0, RWZone::local());
        RWTime utc(d, c.utcHour, 0, 0, RWZone::utc());
        EXPECT_EQ(utc.seconds(), local.seconds()) << c.tz << " " << c.day << "." << c.month;
        std::tm tm{};
        // Extracting in the local zone must give back the local hour.
        ASSERT_TRUE(local.extract(&tm));
        EXPECT_EQ(static_cast<int>(c.hour), tm.tm_hour);
    }
}

TEST(RWTime, NowIsOnTheSameScaleAsTheClock) {
    // Brackets the default-constructed time between two clock readings moved onto RWTime's scale
    // with k1970, so a default RWTime must be the current time to the second.
    unsigned long before = static_cast<unsigned long>(std::time(nullptr)) + k1970;
    RWTime now;
    unsigned long after = static_cast<unsigned long>(std::time(nullptr)) + k1970;
    EXPECT_LE(before, now.seconds());
    EXPECT_GE(after, now.seconds());
    EXPECT_TRUE(RWDate().isValid());
}

} // namespace
