#ifndef ZEV_PLATFORM_RW_RWTIME_H
#define ZEV_PLATFORM_RW_RWTIME_H

// RWTime: a point in time, in whole seconds since 1901-01-01 00:00:00 UTC.
//
// The count is 64 bits wide, so nothing wraps in 2037. 0 is the unset
// time; a date that does not exist, or a time before 1901, gives 0.
//
// A test seam, not part of the library: setClockStep moves every later reading of the
// current time (RWTime(), now()) process-wide, as a step of the system clock would, so that
// tests can show what such a step does to the code that reads it. Thread-safe.

#include <ctime>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWDate.h"
#include "platform/rw/RWZone.h"

class RWTime {
public:
    // Seconds from 1901-01-01 00:00:00 UTC to 1970-01-01 00:00:00 UTC.
    static const unsigned long SecondsFrom1901To1970 = 2177452800UL;

    // The current time.
    RWTime();
    // seconds since 1901; 0 is the unset time.
    RWTime(unsigned long seconds); // NOLINT: implicit as in the library
    // The wall-clock time h:m:s on the date in the zone (daylight saving
    // applied as the zone defines it); 0 for an invalid date.
    RWTime(const RWDate& date, unsigned hour = 0, unsigned minute = 0, unsigned second = 0,
           const RWZone& zone = RWZone::local());
    // The year, month, day, hour, minute and second of tm read in the zone
    // (other fields ignored); 0 for a null pointer or an invalid date.
    RWTime(const std::tm* tm, const RWZone& zone);

    unsigned long seconds() const { return sec_; }
    bool isValid() const { return sec_ != 0; }
    // The broken-down time in the zone; false (and tm untouched) for 0.
    bool extract(std::tm* tm, const RWZone& zone = RWZone::local()) const;
    // "MM/DD/YYYY HH:MM:SS" in the zone; "" for the unset time.
    RWCString asString(const RWZone& zone = RWZone::local()) const;
    unsigned hash() const;

    RWTime& operator+=(unsigned long s) {
        sec_ += s;
        return *this;
    }
    RWTime& operator-=(unsigned long s) {
        sec_ -= s;
        return *this;
    }

    static RWTime now() { return RWTime(); }

    // Tests only: later readings of the current time are `seconds` off the system clock
    // (negative: behind it); 0 restores it. Answers the step it replaces.
    static long long setClockStep(long long seconds);

private:
    unsigned long sec_;
};

static_assert(sizeof(unsigned long) == 8, "RWTime keeps 64-bit seconds");

inline bool operator==(const RWTime& a, const RWTime& b) {
    return a.seconds() == b.seconds();
}
inline bool operator!=(const RWTime& a, const RWTime& b) {
    return a.seconds() != b.seconds();
}
inline bool operator<(const RWTime& a, const RWTime& b) {
    return a.seconds() < b.seconds();
}
inline bool operator>(const RWTime& a, const RWTime& b) {
    return a.seconds() > b.seconds();
}
inline bool operator<=(const RWTime& a, const RWTime& b) {
    return a.seconds() <= b.seconds();
}
inline bool operator>=(const RWTime& a, const RWTime& b) {
    return a.seconds() >= b.seconds();
}

#endif
