#ifndef ZEV_PLATFORM_RW_RWZONE_H
#define ZEV_PLATFORM_RW_RWZONE_H

// RWZone: a time zone for converting between wall-clock time and RWTime.
//
// local() is the host's zone as the C library sees it (the TZ variable or
// the system's zone), daylight saving included; a change of TZ followed by
// tzset() takes effect at the next conversion. utc() is UTC.

#include <ctime>

class RWZone {
public:
    static const RWZone& local();
    static const RWZone& utc();

    bool isLocal() const { return local_; }

    // Unix seconds of the wall-clock time in this zone (year, month 0-11,
    // day, hour, minute, second as in std::tm; out-of-range fields carry
    // over). For a local time that falls in a daylight-saving change the
    // C library's choice holds. Returns false when it cannot be represented.
    bool toUnix(const std::tm& wallClock, long long* unixSeconds) const;
    // The wall-clock time in this zone of the given Unix seconds.
    bool fromUnix(long long unixSeconds, std::tm* wallClock) const;

private:
    explicit RWZone(bool local) : local_(local) {}
    bool local_;
};

#endif
