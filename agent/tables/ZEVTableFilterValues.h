// The filter values of one table request as the road read them from the request's
// predicates: index 0 ORIGINNODE, 1 SERVER_NAM, then the table's filter columns in their
// declared order. A query-anchor builder reads its keys from here.
//
// An integer value is the number its text starts with (0 for none), held to the integer
// range; a column the request gave no value for reads as the table's absent integer (-1,
// or 0 where the table declares that 0 matches any). Texts are "" when absent.
//
// The object borrows the road's strings for the length of one TakeSample; no locking.
#pragma once

#include "platform/rw/RWCString.h"

#include <climits>
#include <cstdlib>

class ZEVTableFilterValues {
public:
    ZEVTableFilterValues(const RWCString* values, int count, int absentInteger)
        : values_(values), count_(count), absentInteger_(absentInteger) {}

    bool given(int i) const { return i >= 0 && i < count_ && !values_[i].isNull(); }
    const char* text(int i) const { return i >= 0 && i < count_ ? values_[i].data() : ""; }
    long long integer(int i) const {
        if (!given(i)) return absentInteger_;
        long long number = std::strtoll(values_[i].data(), nullptr, 10);
        if (number > INT_MAX) return INT_MAX;
        if (number < INT_MIN) return INT_MIN;
        return number;
    }
    int count() const { return count_; }

private:
    const RWCString* values_;
    int count_;
    int absentInteger_;
};
