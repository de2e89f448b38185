// Cases that matter under concurrency; built into the plain test program and into the
// ThreadSanitizer one (under another suite name).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/DOV.h"
#include "platform/services/JEX6.h"
#include "platform/services/TAV6.h"
#include "platform/services/pux.h"

#ifndef ZEV_CONCURRENCY_SUITE
// Suite name used when the build does not supply one, so the same cases can run under a different
// suite name.
#define ZEV_CONCURRENCY_SUITE ServicesConcurrency
#endif

// Trace lines from this file carry the component ZEVCONCT, which the regex below requires.
TAV6_UNIT("ZEVCONCT")

namespace {

constexpr int kThreads = 8;

// One trace block shared by every thread, so its cached flags are read and refreshed concurrently.
TAV6_FUNCTION(sharedBlock, "shared", 0x200);

// 200 copies of a letter chosen by the thread number ('a' for thread 0, 'h' for thread 7). Each
// line is long and shows whose it is, so a line mixed from two threads fails the pattern or the
// padding check.
std::string padding(int thread) { return std::string(200, static_cast<char>('a' + thread)); }

// Each line carries the thread number and a per-thread sequence number, so the order within one
// thread can be checked.
void writeLines(int thread, int count) {
    for (int j = 0; j < count; ++j) {
        TAV6_Printf(&sharedBlock, __LINE__, "T%d L%d %s", thread, j, padding(thread).c_str());
    }
}

TEST(ZEV_CONCURRENCY_SUITE, TraceFileLinesNeverInterleave) {
    // Creates an empty file with a unique name, closes it, and points the trace output at it;
    // TAV6_Reload makes the trace pick up ZEV_TRACE_FILE.
    char path[] = "/tmp/zevtrace-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::setenv("ZEV_TRACE_FILE", path, 1);
    TAV6_Reload();
    constexpr int kLines = 300;
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) threads.emplace_back(writeLines, i, kLines);
        for (auto& t : threads) t.join();
    }
    ::unsetenv("ZEV_TRACE_FILE");
    // Unsets the variable and reloads before reading, so the trace stops writing to this file and
    // later tests do not write to it either.
    TAV6_Reload();

    std::ifstream in(path);
    // Each line must hold exactly a timestamp with milliseconds, a number, the component,
    // function:line and the text, so an interleaved line cannot match.
    std::regex shape(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+ ZEVCONCT shared:\d+ T(\d) L(\d+) ([a-z]+)$)");
    std::vector<int> next(kThreads, 0);
    std::string line;
    int total = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        int thread = std::stoi(m[1]);
        ASSERT_LT(thread, kThreads);
        // One thread's sequence numbers must come in order 0, 1, 2 and so on, so no line of a
        // thread was lost or reordered.
        EXPECT_EQ(std::stoi(m[2]), next[thread]++) << line;
        EXPECT_EQ(m[3].str(), padding(thread));
        ++total;
    }
    // 8 threads × 300 lines = 2400 lines.
    EXPECT_EQ(total, kThreads * kLines);
    ::unlink(path);
}

TEST(ZEV_CONCURRENCY_SUITE, CapturedLinesFromManyThreadsAreWhole) {
    // The capture collects lines in memory while it exists; 8 threads × 100 lines gives the 800
    // expected.
    TAV6_Capture capture;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(writeLines, i, 100);
    for (auto& t : threads) t.join();
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * 100));
    std::vector<int> next(kThreads, 0);
    for (const auto& l : lines) {
        // The text starts with T and one digit, so the thread number sits at index 1; this holds
        // while kThreads is at most 10.
        int thread = l.text[1] - '0';
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(l.text, "T" + std::to_string(thread) + " L" + std::to_string(next[thread]++) +
                              " " + padding(thread));
    }
}

TEST(ZEV_CONCURRENCY_SUITE, BlocksReadFlagsWhileTheyChange) {
    // Starts at 0x80 while the readers loop; every read must see one of the two values written,
    // never a mixture or a third value.
    TAV6_SetFlags("ZEVCONCT", 0x80);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kThreads - 1; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                unsigned f = TAV6_Flags(&sharedBlock);
                if (f != 0x80 && f != 0xC1) ++bad;
            }
        });
    }
    // k runs from 0 to 399; even k writes 0xC1 and odd k writes 0x80, and the last, 399, is odd,
    // so the flags end at 0x80.
    for (int k = 0; k < 400; ++k) TAV6_SetFlags("ZEVCONCT", k % 2 ? 0x80 : 0xC1);
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(TAV6_Flags(&sharedBlock), 0x80u);
    // A change made after the readers have stopped must still be picked up by the same block.
    TAV6_SetFlags("ZEVCONCT", 0xC1);
    EXPECT_EQ(TAV6_Flags(&sharedBlock), 0xC1u);
    // Resets the trace configuration for later tests.
    TAV6_Configure(nullptr);
}

TEST(ZEV_CONCURRENCY_SUITE, EachThreadRaisesToItsOwnFrames) {
    std::atomic<int> handled{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread raises its own code, i + 1, so a raise caught by another thread's frame
        // would show up as a wrong code.
        threads.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) {
                unsigned long code = 0;
                bool done = JEX6_Protect([&] {
                    // This inner protected call completes normally, pushing and popping a frame
                    // before the raise, so the raise must reach the outer frame.
                    JEX6_Protect([&] {});
                    JEX6__Raise(JEX6_Thread(), static_cast<unsigned long>(i + 1));
                }, &code);
                // Counts only a raise that ended the outer body, delivered this thread's own code
                // and left no frame on this thread.
                if (!done && code == static_cast<unsigned long>(i + 1) &&
                    JEX6_Thread()->top == nullptr) {
                    ++handled;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    // 8 threads × 200 rounds = 1600.
    EXPECT_EQ(handled, kThreads * 200);
}

TEST(ZEV_CONCURRENCY_SUITE, CatalogueServesManyThreads) {
    const std::string path = std::string(ZEV_FIXTURE_DIR) + "/ZEVMSGS";
    char handle[8];
    ASSERT_EQ(puxmsom(path.c_str(), static_cast<int>(path.size()), handle), PUX_OK);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread passes its own number as parameter 2, so text built with another thread's
        // parameters differs from the expected text.
        threads.emplace_back([&, i] {
            std::string value = std::to_string(i);
            std::string expected = "ZEV0007I Parameter p has value " + value + ".";
            for (int k = 0; k < 500; ++k) {
                char buffer[256];
                char work[256];
                PUX_Desc text = {buffer, 256, 0};
                PUX_Desc scratch = {work, 256, 0};
                puxmsrm("ZEV0007I", &text, &scratch, 2, "p", value.c_str(), "", "", "", "", "", "",
                        "", "");
                if (std::string(buffer, text.length) != expected) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(puxmscm(handle), PUX_OK);
}

TEST(ZEV_CONCURRENCY_SUITE, LocalTimeIsSafeFromManyThreads) {
    const char* old = std::getenv("TZ");
    std::string oldTz = old ? old : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();

    // Instants a few hours apart across two years, summer and winter alike.
    std::vector<time_t> instants;
    // Starts at 1136073600 and steps 1000003 seconds, about 11.6 days, so the 64 instants span
    // about two years.
    for (int k = 0; k < 64; ++k) instants.push_back(1136073600 + k * 1000003);
    std::vector<struct tm> reference(instants.size());
    // The references are computed on one thread before any concurrency, and every concurrent
    // result is compared with them field by field.
    for (std::size_t k = 0; k < instants.size(); ++k) {
        ASSERT_EQ(DOV_localtime(&instants[k], &reference[k]), 0);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 100; ++round) {
                for (std::size_t k = 0; k < instants.size(); ++k) {
                    // Offsets the start by 7 per thread, so the threads convert different instants
                    // at the same moment.
                    std::size_t idx = (k + static_cast<std::size_t>(i) * 7) % instants.size();
                    struct tm out;
                    DOV_localtime(&instants[idx], &out);
                    const struct tm& r = reference[idx];
                    if (out.tm_year != r.tm_year || out.tm_mon != r.tm_mon ||
                        out.tm_mday != r.tm_mday || out.tm_hour != r.tm_hour ||
                        out.tm_min != r.tm_min || out.tm_sec != r.tm_sec ||
                        out.tm_isdst != r.tm_isdst) {
                        ++wrong;
                    }
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    int dst = 0;
    // Checks that the instants include both summer and winter ones, so the comparison covered both
    // offsets.
    for (const auto& r : reference) dst += r.tm_isdst > 0;
    EXPECT_GT(dst, 0);
    EXPECT_LT(dst, static_cast<int>(reference.size()));

    // Restores TZ as it was found; this test does so by hand, since it uses no fixture.
    if (old) {
        ::setenv("TZ", oldTz.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
