// The agent's point in time: whole seconds since 1 January 1901 00:00:00 UTC (0 = unset),
// with the framework's 16-character time stamp, Java milliseconds and local broken-down
// time.
//
// The framework stamp is local time, "CYYMMDDhhmmss000": C is 0 when the two-digit year
// begins with 9, else 1, so the stamp is right for 1990-2089; the first three digits read
// as the year minus 1900.
#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWDate.h"
#include "platform/rw/RWTime.h"
#include "platform/rw/RWZone.h"

#include <cstdint>
#include <ctime>

class ZEVTime : public RWTime {
public:
    ZEVTime() : RWTime() {}
    ZEVTime(unsigned long seconds) : RWTime(seconds) {}  // NOLINT: as RWTime
    ZEVTime(const ZEVTime& other) = default;
    ZEVTime(const RWTime& other) : RWTime(other) {}  // NOLINT
    ZEVTime(const RWDate& date, unsigned hour, unsigned minute, unsigned second, const RWZone& zone)
        : RWTime(date, hour, minute, second, zone) {}
    ZEVTime(const std::tm* tm, const RWZone& zone) : RWTime(tm, zone) {}
    ZEVTime& operator=(const ZEVTime& other) = default;

    // Signed seconds from the other time to this one.
    long operator-(const ZEVTime& other) const;
    // Writes at most length - 1 characters of the stamp and a terminator; nothing at all for
    // the unset time or a length below 1.
    void getVUTime(char* buffer, const int length) const;
    void convertFromVUTime(const char* stamp);
    ZEVTime& convertFromJavaTime(std::int64_t milliseconds);
    void extract(std::tm* tm) const;
    // "MM/DD/YYYY hh:mm:ss" in local time.
    RWCString asString() const;

    static const unsigned long SecondsTo1970 = 2177452800UL;
};
