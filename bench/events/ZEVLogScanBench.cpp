// The cost of scanning appended log lines, per line, as the file grows and as one record
// grows: a scan reads only what was appended, so the cost per line must not depend on how
// many lines came before (1 000, 100 000 or 1 000 000), and a record of many lines must
// cost linear copying (10 to 10 000 lines). Each case is timed in the same run and
// reported against the smallest as counters named ratio... (near 1).
#include "agent/events/ZEVLogFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const int AppendedLines = 2000;
const char* const Line = "[9/26/04 14:03:55:123 EDT] 0000000a WebContainer  A ABCD0001I: Web module started.\n";

std::string tempName(const char* tag) {
    char pattern[] = "/tmp/zevlogbench.XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    return std::string(pattern) + tag;
}

void appendLines(const std::string& name, int records, int linesPerRecord) {
    std::ofstream out(name, std::ios::binary | std::ios::app);
    for (int r = 0; r < records; ++r) {
        out << Line;
        for (int l = 1; l < linesPerRecord; ++l)
            out << "\tat com.shop.Cart.checkout(Cart.java:42)\n";
    }
}

// Nanoseconds per appended line of one scan, after `earlier` lines already in the file.
double perLine(int earlier, int linesPerRecord, int rounds) {
    std::string name = tempName("");
    appendLines(name, earlier, 1);
    auto file = std::make_unique<ZEVLogFile>(name.c_str(), 60, 10, nullptr);
    file->read();
    double nanos = 0;
    long lines = 0;
    for (int i = 0; i < rounds; ++i) {
        int records = AppendedLines / linesPerRecord > 0 ? AppendedLines / linesPerRecord : 1;
        appendLines(name, records, linesPerRecord);
        auto t0 = std::chrono::steady_clock::now();
        file->read();
        auto t1 = std::chrono::steady_clock::now();
        nanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
        lines += static_cast<long>(records) * linesPerRecord;
    }
    file.reset();
    std::remove(name.c_str());
    return nanos / static_cast<double>(lines);
}

void scanAppendedLines(benchmark::State& state) {
    double earlier1k = 0, earlier100k = 0, earlier1m = 0;
    double record10 = 0, record1k = 0, record10k = 0;
    // The first scans of a process pay for the zone tables and the allocator's growth.
    perLine(1000, 1, 3);
    for (auto _ : state) {
        earlier1k += perLine(1000, 1, 5);
        earlier100k += perLine(100000, 1, 5);
        earlier1m += perLine(1000000, 1, 5);
        record10 += perLine(1000, 10, 5);
        record1k += perLine(1000, 1000, 5);
        record10k += perLine(1000, 10000, 5);
    }
    state.counters["ns_per_line_1k_earlier"] = earlier1k / state.iterations();
    state.counters["ratio_earlier_100k"] = earlier100k / earlier1k;
    state.counters["ratio_earlier_1m"] = earlier1m / earlier1k;
    state.counters["ns_per_line_record_10"] = record10 / state.iterations();
    state.counters["ratio_record_1k"] = record1k / record10;
    state.counters["ratio_record_10k"] = record10k / record10;
}

}  // namespace

BENCHMARK(scanAppendedLines)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
