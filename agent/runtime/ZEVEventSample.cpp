/*
 * Holds two helpers shared by event samples: a fixed-width, zero-filled copy into row columns and
 * a numeric time stamp built with snprintf.
 */
#include "agent/runtime/ZEVEventSample.h"

#include <cstdio>
#include <cstring>

void ZEVEventSample::copyString(const RWCString* value, char* buffer, const int width) const {
    if (!buffer || width < 1)
        return;
    // Zeroed first, so every byte past a short value is zero.
    std::memset(buffer, 0, static_cast<std::size_t>(width));
    if (!value)
        return;
    std::size_t n = value->length();
    if (n > static_cast<std::size_t>(width))
        n = static_cast<std::size_t>(width);
    std::memcpy(buffer, value->data(), n);
}

RWCString ZEVEventSample::formatTimeStamp(const std::tm* time, int milliseconds) {
    if (!time)
        return RWCString();
    // Room for seven numbers of any int value.
    char stamp[96];
    // tm_year is printed as it is, with at least three digits. tm_mon counts from 0, hence the +1.
    // A milliseconds value of 7 prints as 007.
    std::snprintf(stamp, sizeof stamp, "%03d%02d%02d%02d%02d%02d%03d", time->tm_year,
                  time->tm_mon + 1, time->tm_mday, time->tm_hour, time->tm_min, time->tm_sec,
                  milliseconds);
    return RWCString(stamp);
}
