// The average lock time the four lock-analysis tables show: the total lock time (key 1317)
// over the count (key 1318) as the row stores it.
#pragma once

#include "agent/tables/ZEVTableColumn.h"

namespace zevlock {

// count <= 0 gives 0. The 32-bit count the row shows divides; when its low 32 bits are 0
// the whole 64-bit count does, so there is always a divisor. The quotient is truncated,
// then rounded half up toward zero as the tables always showed it (11/3 is 3, -1/1 is 0);
// a quotient outside the 32-bit range shows as the nearest 32-bit value, never wrapped.
int averageLockTime(long long count, long long time);

// The avg_loc column of a lock-analysis row.
void avg_loc(ZEVTableRowContext& context);

}  // namespace zevlock
