// Local time of the agent framework (stand-in).
#pragma once

#include <ctime>

// Fills `out` with the local broken-down time (daylight saving applied) of the Unix seconds at
// `unixSeconds`. Safe from any thread. Returns 0, or -1 when the time cannot be converted (the
// record is then zeroed) or an argument is null.
int DOV_localtime(const time_t* unixSeconds, struct tm* out);
