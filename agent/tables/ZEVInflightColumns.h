// The computed columns the in-flight tables share: the CPU share of a running request, in
// the summary's and the detail's arithmetic, and the thread name joined with the work id.
// Pure functions of their arguments (the processor count is passed in); no state, any thread.
#pragma once

#include "agent/tables/ZEVTableColumn.h"

#include <cstddef>
#include <string>

namespace zevinflight {
// The CPU share of a running request in whole percent of all processors: cpu milliseconds
// over the interval in seconds (the run time's seconds, with their fraction, when the
// interval is 0 or longer than the run), times 10 and the processor count; -1 without a
// run time or a CPU value. Held to the 32-bit range, since a tiny run with a large CPU time
// gives a quotient no row integer holds.
long long summaryCpuPercent(int intervalSeconds, int runMilliseconds, int cpuMilliseconds,
                            long long processors);
// The same share in whole seconds and integers, as the detail rows show it: the run time
// cut to whole seconds, so a first sample under one second has no share (-1). The row keeps
// the low 32 bits of the 64-bit quotient.
long long detailCpuPercent(int intervalSeconds, int runMilliseconds, int cpuMilliseconds,
                           long long processors);
// The thread name and the work id joined by a comma in at most `width` characters: the
// name loses its front so that the work id (its low 32 bits, signed) stays whole.
std::string threadAndWorkId(const std::string& threadName, long long workId, std::size_t width);
// A column of the joined thread name (string key 1150) and work id (key 1153).
void threadAndWorkIdColumn(ZEVTableRowContext& context);
}  // namespace zevinflight
