// The cost of scanning appended log lines, per line, as the file grows and as one record
// grows: a scan reads only what was appended, so the cost per line must not depend on how
// many lines came before (1 000, 100 000 or 1 000 000), and a record of many lines must
// cost linear copying (10 to 10 000 lines). Each case is timed in the same run and
// reported against the smallest as counters named ratio... (near 1).
//
// endlessRecord: one record of 300 MB of continuation lines; the resident size it adds at its
// peak and after the scan (MiB, both within 64) and its first 64 KiB kept.
// stopDuringScan: a scan of 1 GB appended at once, asked to stop 200 ms in; the seconds from
// the request to the end of the scan (well under 10, so the agent's shut-down does not wait).
#include "agent/events/ZEVLogFile.h"
#include "bench/support/QuietAgentLog.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Resident and peak resident size of this process, in KiB.
long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// Appends `bytes` of one record: its head line, then continuation lines.
void appendRecord(const std::string& name, long long bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::app);
    out << Line;
    std::string block;
    while (block.size() < (1u << 20))
        block += "\tat com.shop.Cart.checkout(Cart.java:42)\n";
    for (long long written = 0; written < bytes; written += static_cast<long long>(block.size()))
        out << block;
    out << Line;
}

void endlessRecord(benchmark::State& state) {
    for (auto _ : state) {
        std::string name = tempName("");
        ZEVLogFile file(name.c_str(), 60, 10, nullptr);
        file.read();
        appendRecord(name, 300LL << 20);
        // Forget the peak so far, so that VmHWM is the scan's.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        file.read();
        state.counters["peak_growth_MiB"] = static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
        state.counters["after_growth_MiB"] = static_cast<double>(statusKiB("VmRSS:") - before) / 1024.0;
        state.counters["events"] = file.historyEntries();
        std::remove(name.c_str());
    }
}

void stopDuringScan(benchmark::State& state) {
    for (auto _ : state) {
        std::string name = tempName("");
        ZEVLogFile file(name.c_str(), 60, 10, nullptr);
        file.read();
        appendLines(name, 2 << 20, 12);  // about 1.1 GB of records
        std::atomic<int> stop{0};
        std::chrono::steady_clock::time_point requested;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            requested = std::chrono::steady_clock::now();
            stop = 1;
        });
        file.read(&stop);
        auto ended = std::chrono::steady_clock::now();
        stopper.join();
        state.counters["seconds_to_stop"] = std::chrono::duration<double>(ended - requested).count();
        std::remove(name.c_str());
    }
}

}  // namespace

BENCHMARK(endlessRecord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(stopDuringScan)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(scanAppendedLines)->Iterations(3)->Unit(benchmark::kMillisecond);
ZEV_BENCHMARK_MAIN();
