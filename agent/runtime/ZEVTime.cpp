/*
 * Converts ZEVTime seconds to and from a 16-digit stamp, Java milliseconds, a local struct tm and
 * display text. A time of 0 seconds is treated as unset. Subtracting SecondsTo1970 from seconds()
 * gives Unix seconds.
 */
#include "agent/runtime/ZEVTime.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/services/DOV.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ZEV_TRACE_UNIT("ZEVCTIME");

namespace {
// Copies at most 3 digits (the fourth byte stays the terminator) and parses them. For example,
// offset 0 and width 3 of "1240305..." gives 124.
int readNumber(const char* text, std::size_t offset, std::size_t width) {
    char piece[4] = {0, 0, 0, 0};
    std::memcpy(piece, text + offset, width);
    return std::atoi(piece);
}
}  // namespace

long ZEVTime::operator-(const ZEVTime& other) const {
    ZEV_ENTRY("MinusOperator", ZEV_MINOR);
    // The difference in whole seconds, which is negative when this time is earlier.
    ZEV_RETURN(static_cast<long>(seconds()) - static_cast<long>(other.seconds()));
}

void ZEVTime::getVUTime(char* buffer, const int length) const {
    ZEV_ENTRY("getVUTime", ZEV_PUBLIC);
    // An unset time, a null buffer or no room leaves the buffer untouched.
    if (seconds() == 0 || length < 1 || !buffer)
        return;
    std::tm tm;
    extract(&tm);
    char work[32];
    // A lead digit, then yymmddHHMMSS, then three zeros makes 16 characters. For example,
    // 2024-03-05 14:07:09 becomes "0240305140709000".
    std::size_t produced = std::strftime(work, sizeof work, "0%y%m%d%H%M%S000", &tm);
    if (produced != 16)
        std::memset(work, '0', 16);
    work[16] = 0;
    // The lead digit becomes 1 unless the year digits start with 9, which gives "124..." for 2024
    // and "095..." for 1995.
    if (work[1] != '9')
        work[0] = '1';
    for (int i = 0; i < 16; ++i) {
        if (work[i] == ' ')
            work[i] = '0';
    }
    // Copies at most length-1 characters plus a terminator; a length of 10 keeps 9 digits.
    std::size_t count = static_cast<std::size_t>(length - 1) < 16 ? static_cast<std::size_t>(length - 1) : 16;
    std::memcpy(buffer, work, count);
    buffer[count] = 0;
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        RWCString text = asString();
        ZEV_TRACE_FLOW("Time : %s", text.data());
        ZEV_TRACE_FLOW("VU Time : %s", buffer);
    }
}

void ZEVTime::convertFromVUTime(const char* stamp) {
    ZEV_ENTRY("convertFromVUTime", ZEV_PUBLIC);
    // A null stamp or one shorter than 16 characters gives the unset time.
    if (!stamp || std::strlen(stamp) < 16) {
        *this = ZEVTime(0UL);
    } else {
        // The first three digits count years from 1900, so "124" reads as 2024. The fields are
        // taken in the local zone.
        unsigned year = static_cast<unsigned>(readNumber(stamp, 0, 3) + 1900);
        unsigned month = static_cast<unsigned>(readNumber(stamp, 3, 2));
        unsigned day = static_cast<unsigned>(readNumber(stamp, 5, 2));
        unsigned hour = static_cast<unsigned>(readNumber(stamp, 7, 2));
        unsigned minute = static_cast<unsigned>(readNumber(stamp, 9, 2));
        unsigned second = static_cast<unsigned>(readNumber(stamp, 11, 2));
        *this = ZEVTime(RWTime(RWDate(day, month, year), hour, minute, second, RWZone::local()));
    }
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        RWCString text = asString();
        ZEV_TRACE_FLOW("VU Time : %s", stamp ? stamp : "");
        ZEV_TRACE_FLOW("Converted Time : %s", text.data());
    }
}

ZEVTime& ZEVTime::convertFromJavaTime(std::int64_t milliseconds) {
    ZEV_ENTRY("ZEVTime::convertFromJavaTime", ZEV_PUBLIC);
    // Division truncates toward zero, so -1500 ms becomes -1 s.
    std::int64_t javaSeconds = milliseconds / 1000;
    std::int64_t value = javaSeconds + static_cast<std::int64_t>(SecondsTo1970);
    // Instants before 1901 have no representation: they read as the unset time.
    *this = ZEVTime(value > 0 ? static_cast<unsigned long>(value) : 0UL);
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        RWCString text = asString();
        ZEV_TRACE_FLOW("JAVA Time : %lli", static_cast<long long>(milliseconds));
        ZEV_TRACE_FLOW("Converted Time : %s", text.data());
    }
    return *this;
}

void ZEVTime::extract(std::tm* tm) const {
    ZEV_ENTRY("ZEVTime::extract", ZEV_PUBLIC);
    if (!tm)
        return;
    // Turns the stored count into Unix seconds and then into local calendar fields. A null tm does
    // nothing.
    time_t unixSeconds = static_cast<time_t>(static_cast<long long>(seconds()) -
                                             static_cast<long long>(SecondsTo1970));
    DOV_localtime(&unixSeconds, tm);
    ZEV_TRACE_DUMP(TAV6_FLOW, tm, sizeof(std::tm), "struct tm:");
}

RWCString ZEVTime::asString() const {
    ZEV_ENTRY("ZEVTime::asString", ZEV_PUBLIC);
    std::tm tm;
    std::memset(&tm, 0, sizeof tm);
    extract(&tm);
    char text[64];
    // Prints month/day/year, as in "03/05/2024 14:07:09".
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    ZEV_TRACE_FLOW("Time : %s", text);
    return RWCString(text);
}
