#include "platform/rw/RWZone.h"

#include <cerrno>
#include <mutex>

namespace {

long long floorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1-12).
long long daysFromCivil(long long y, long long m, long long d) {
    y -= m <= 2;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

const RWZone& RWZone::local() {
    static const RWZone zone(true);
    return zone;
}

const RWZone& RWZone::utc() {
    static const RWZone zone(false);
    return zone;
}

bool RWZone::toUnix(const std::tm& wallClock, long long* unixSeconds) const {
    if (local_) {
        std::tm tm = wallClock;
        tm.tm_isdst = -1; // let the zone rules decide whether DST applies
        errno = 0;
        std::time_t t;
        {
            // mktime re-reads the zone on every call, freeing and copying its name under a lock
            // of the C library's own that the thread checker cannot see; one lock of ours makes
            // the calls' order visible.
            static std::mutex zoneMutex;
            std::lock_guard<std::mutex> hold(zoneMutex);
            t = std::mktime(&tm);
        }
        if (t == static_cast<std::time_t>(-1) && errno != 0)
            return false;
        *unixSeconds = static_cast<long long>(t);
        return true;
    }
    // UTC: plain calendar arithmetic, out-of-range fields carrying over.
    long long months = static_cast<long long>(wallClock.tm_year) * 12 + wallClock.tm_mon;
    long long year = floorDiv(months, 12) + 1900;
    long long month = months - floorDiv(months, 12) * 12 + 1;
    long long days = daysFromCivil(year, month, 1) + wallClock.tm_mday - 1;
    *unixSeconds = days * 86400 + static_cast<long long>(wallClock.tm_hour) * 3600 +
                   static_cast<long long>(wallClock.tm_min) * 60 + wallClock.tm_sec;
    return true;
}

bool RWZone::fromUnix(long long unixSeconds, std::tm* wallClock) const {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    return (local_ ? localtime_r(&t, wallClock) : gmtime_r(&t, wallClock)) != nullptr;
}
