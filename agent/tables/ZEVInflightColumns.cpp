/*
 * Derives the in-flight tables' computed values: a request's CPU share, with and without the run
 * time's fraction of a second, and a thread name joined with a work id to fit the column width,
 * which threadAndWorkIdColumn writes into the row.
 */
#include "ZEVInflightColumns.h"

#include "agent/records/ZEVSample.h"

#include <climits>
#include <cstdio>
#include <cstring>

long long zevinflight::summaryCpuPercent(int intervalSeconds, int runMilliseconds, int cpuMilliseconds,
                                         long long processors) {
    const double run = runMilliseconds / 1000.0;
    double elapsed = intervalSeconds;
    // Example: interval 60, run 2500 ms, cpu 500 ms and 2 processors give elapsed 2.5 and
    // 500/(10*2.5*2) = 10 percent.
    if (elapsed == 0 || elapsed > run) elapsed = run;
    if (elapsed <= 0 || cpuMilliseconds == -1) return -1;
    const double percent = cpuMilliseconds / (10.0 * elapsed * static_cast<double>(processors < 1 ? 1 : processors));
    // Converting a double beyond the integer's range is undefined; hold it to the range.
    if (percent >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (percent <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<long long>(percent);
}

long long zevinflight::detailCpuPercent(int intervalSeconds, int runMilliseconds, int cpuMilliseconds,
                                        long long processors) {
    long long elapsed = intervalSeconds;
    const long long runSeconds = runMilliseconds / 1000;
    // The same inputs here give elapsed 2 and 500/(2*10*2) = 12, since both the seconds and the
    // quotient truncate.
    if (elapsed == 0 || elapsed > runSeconds) elapsed = runSeconds;
    if (elapsed <= 0 || cpuMilliseconds == -1) return -1;
    return ZEVTableColumn::low32(cpuMilliseconds / (elapsed * 10 * (processors < 1 ? 1 : processors)));
}

std::string zevinflight::threadAndWorkId(const std::string& threadName, long long workId, std::size_t width) {
    char number[16];
    // Sixteen bytes hold any 32-bit value, the longest being -2147483648 with its terminator.
    std::snprintf(number, sizeof number, "%i", ZEVTableColumn::low32(workId));
    const std::size_t digits = std::strlen(number);
    // One cut instead of removing a character at a time: the name keeps its last
    // width - digits - 1 characters.
    const std::size_t room = width > digits ? width - digits - 1 : 0;
    // Example: width 10, work id 42 and name WebContainer give room 7, cut 5 and the result
    // ntainer,42.
    const std::size_t cut = threadName.size() > room ? threadName.size() - room : 0;
    return threadName.substr(cut) + "," + number;
}

void zevinflight::threadAndWorkIdColumn(ZEVTableRowContext& context) {
    const RWCString name = context.sample->getStringData(1150);
    const std::string joined = threadAndWorkId(std::string(name.data(), name.length()),
                                               context.sample->getNumericData(1153), context.column->width);
    context.setText(joined.c_str());
}
