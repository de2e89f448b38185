/*
 * Wraps localtime_r, rejecting null arguments and zeroing the record when conversion fails.
 */
#include "platform/services/DOV.h"

#include <cstring>

int DOV_localtime(const time_t* unixSeconds, struct tm* out) {
    if (!unixSeconds || !out) return -1;
    if (!::localtime_r(unixSeconds, out)) {
        std::memset(out, 0, sizeof *out);
        return -1;
    }
    return 0;
}
