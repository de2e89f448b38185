/*
 * Stores times as unsigned seconds since 1901 and converts through Unix seconds. Constructors
 * build a std::tm, hand it to RWZone::toUnix, then shift the result by SecondsFrom1901To1970.
 * extract and asString shift back and use RWZone::fromUnix. Any result at or before the 1901 epoch
 * collapses to 0, the unset value.
 */
#include "platform/rw/RWTime.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

// Offset added to every reading of std::time. It is read with relaxed ordering because it orders
// no other memory.
std::atomic<long long> clockStep{0};

// Years beyond this cannot be held in a std::tm reliably.
const unsigned kMaxYear = 1000000;
const long long kMaxField = 100000;

unsigned long fromUnix(long long unixSeconds) {
    // For example, Unix 0 gives 2177452800, and anything at or before Unix -2177452800 gives 0,
    // the unset time.
    long long s = unixSeconds + static_cast<long long>(RWTime::SecondsFrom1901To1970);
    return s > 0 ? static_cast<unsigned long>(s) : 0;
}

unsigned long wallClockSeconds(const RWDate& date, long long hour, long long minute, long long second,
                               const RWZone& zone) {
    if (!date.isValid() || date.year() > kMaxYear)
        return 0;
    // The clock fields go into std::tm, so that the zone decides daylight
    // saving for that very hour; values this large are nonsense anyway.
    if (hour > kMaxField || minute > kMaxField || second > kMaxField)
        return 0;
    std::tm tm{};
    tm.tm_year = static_cast<int>(date.year()) - 1900;
    tm.tm_mon = static_cast<int>(date.month()) - 1;
    tm.tm_mday = static_cast<int>(date.dayOfMonth());
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    long long unixSeconds = 0;
    if (!zone.toUnix(tm, &unixSeconds))
        return 0;
    return fromUnix(unixSeconds);
}

} // namespace

RWTime::RWTime()
    : sec_(fromUnix(static_cast<long long>(std::time(nullptr)) + clockStep.load(std::memory_order_relaxed))) {}

long long RWTime::setClockStep(long long seconds) { return clockStep.exchange(seconds); }

RWTime::RWTime(unsigned long seconds) : sec_(seconds) {}

RWTime::RWTime(const RWDate& date, unsigned hour, unsigned minute, unsigned second, const RWZone& zone)
    : sec_(wallClockSeconds(date, hour, minute, second, zone)) {}

RWTime::RWTime(const std::tm* tm, const RWZone& zone) : sec_(0) {
    // Negative fields are rejected before they are cast to unsigned; tm_year -1899 is year 1.
    if (!tm || tm->tm_mday < 1 || tm->tm_mon < 0 || tm->tm_year < -1899 || tm->tm_hour < 0 ||
        tm->tm_min < 0 || tm->tm_sec < 0) {
        return;
    }
    RWDate date(static_cast<unsigned>(tm->tm_mday), static_cast<unsigned>(tm->tm_mon + 1),
                static_cast<unsigned>(tm->tm_year + 1900));
    sec_ = wallClockSeconds(date, tm->tm_hour, tm->tm_min, tm->tm_sec, zone);
}

bool RWTime::extract(std::tm* tm, const RWZone& zone) const {
    if (sec_ == 0 || !tm)
        return false;
    // Undoes fromUnix: for example, sec_ 2177452800 becomes Unix 0.
    long long unixSeconds = static_cast<long long>(sec_) - static_cast<long long>(SecondsFrom1901To1970);
    return zone.fromUnix(unixSeconds, tm);
}

RWCString RWTime::asString(const RWZone& zone) const {
    std::tm tm{};
    if (!extract(&tm, zone))
        return RWCString();
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                          tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // snprintf gives a negative count only on an encoding error; longer output is cut to fit the
    // buffer.
    if (n < 0)
        return RWCString();
    return RWCString(buf);
}

unsigned RWTime::hash() const {
    // Folds the high 32 bits into the low ones: for example, 0x100000005 hashes to 4.
    return static_cast<unsigned>(sec_ ^ (sec_ >> 32));
}
