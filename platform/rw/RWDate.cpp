/*
 * Builds calendar dates, marking ones that do not exist as invalid, with Gregorian leap-year rules
 * and field-by-field equality.
 */
#include "platform/rw/RWDate.h"

#include <ctime>

RWDate::RWDate() : day_(0), month_(0), year_(0), valid_(false) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // If localtime_r fails, the date stays 0/0/0 and invalid.
    if (localtime_r(&now, &tm)) {
        *this = RWDate(static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_mon + 1),
                       static_cast<unsigned>(tm.tm_year + 1900));
    }
}

RWDate::RWDate(unsigned day, unsigned month, unsigned year) : day_(day), month_(month), year_(year) {
    valid_ = year >= 1 && day >= 1 && day <= daysInMonth(month, year);
}

bool RWDate::leapYear(unsigned year) {
    // For example, 1900 is divisible by 100 but not by 400, so it is not leap, while 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned RWDate::daysInMonth(unsigned month, unsigned year) {
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

bool operator==(const RWDate& a, const RWDate& b) {
    // Only the fields are compared, so two invalid dates with the same fields are equal.
    return a.dayOfMonth() == b.dayOfMonth() && a.month() == b.month() && a.year() == b.year();
}
