/*
 * Averages the lock time per lock for the avg_loc column of the lock tables.
 */
#include "ZEVLockAverage.h"

#include "agent/records/ZEVSample.h"

#include <climits>
#include <cstdint>

namespace zevlock {

int averageLockTime(long long count, long long time) {
    if (count <= 0) return 0;
    // Only the low 32 bits divide, so a count of 4294967299 divides as 3.
    long long divisor = static_cast<std::int32_t>(static_cast<std::uint32_t>(count));
    if (divisor == 0) divisor = count;
    // A divisor of -1 negates the time directly, since LLONG_MIN / -1 overflows.
    long long quotient;
    if (divisor == -1)
        quotient = time == LLONG_MIN ? LLONG_MAX : -time;
    else
        quotient = time / divisor;
    if (quotient > INT_MAX) return INT_MAX;
    if (quotient < INT_MIN) return INT_MIN;
    return static_cast<int>(static_cast<double>(quotient) + 0.5);
}

void avg_loc(ZEVTableRowContext& context) {
    context.setInteger(averageLockTime(context.sample->getNumericData(1318), context.sample->getNumericData(1317)));
}

}  // namespace zevlock
