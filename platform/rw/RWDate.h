#ifndef ZEV_PLATFORM_RW_RWDATE_H
#define ZEV_PLATFORM_RW_RWDATE_H

// RWDate: a calendar date (Gregorian calendar). A date that does not exist
// (month outside 1-12, day outside the month, year 0) is kept but is not
// valid, and a time built from it is 0.

class RWDate {
public:
    // Today in the host's local zone.
    RWDate();
    // day 1-31, month 1-12, the full year (2006, not 06).
    RWDate(unsigned day, unsigned month, unsigned year);

    bool isValid() const { return valid_; }
    unsigned dayOfMonth() const { return day_; }
    unsigned month() const { return month_; }
    unsigned year() const { return year_; }

    static bool leapYear(unsigned year);
    // Days in the month (0 for a month outside 1-12).
    static unsigned daysInMonth(unsigned month, unsigned year);

private:
    unsigned day_;
    unsigned month_;
    unsigned year_;
    bool valid_;
};

bool operator==(const RWDate& a, const RWDate& b);
inline bool operator!=(const RWDate& a, const RWDate& b) {
    return !(a == b);
}

#endif
