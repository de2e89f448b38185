/*
 * Tests the host-information functions: CPU times of a process read from its stat record, the
 * online processor count and the node name. The first test checks HOST_ProcessCPUTimes on the own
 * process against getrusage taken just before and just after the call. A fixture builds a fake
 * per-pid tree of stat files under a temporary directory and passes it as the root. This lets each
 * accepted or refused record be checked pid by pid, together with the path, error number and raw
 * record that the result keeps.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host/Host.h"

namespace {

// Adds user and system CPU time of this process in milliseconds: whole seconds times 1000, plus
// the summed microseconds divided by 1000.
long long rusageMillis() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000LL +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000;
}

TEST(Host, CpuTimesOfTheOwnProcessArePlausible) {
    // Burn some CPU so the counts are well above the clock-tick resolution.
    volatile unsigned long long sink = 0;
    // Spins until getrusage reports 300 ms of CPU; the volatile sink keeps the compiler from
    // dropping the inner loop.
    while (rusageMillis() < 300) {
        for (int i = 0; i < 1000000; ++i) sink = sink + static_cast<unsigned long long>(i) * 31u;
    }
    // The two readings bracket the call, so the stat-based total must fall between them, within 50
    // ms of slack on each side.
    long long before = rusageMillis();
    HOST_CPUTimes t;
    ASSERT_EQ(HOST_ProcessCPUTimes(::getpid(), &t), HOST_OK);
    long long after = rusageMillis();
    // Without a root argument the record is read from the process's own entry under /proc, and
    // that path is stored in the result.
    EXPECT_EQ(t.path, "/proc/" + std::to_string(::getpid()) + "/stat");
    EXPECT_GE(t.userMillis, 0);
    EXPECT_GE(t.systemMillis, 0);
    long long total = t.userMillis + t.systemMillis;
    // Both count the same process; allow a few clock ticks of rounding each way.
    EXPECT_GE(total, before - 50);
    EXPECT_LE(total, after + 50);
}

class HostProcFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the X's in place, so the template must be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/zevproc-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        for (const std::string& f : files) ::unlink(f.c_str());
        // Files are unlinked first and directories removed newest first, because rmdir only
        // removes empty directories.
        for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) ::rmdir(it->c_str());
        ::rmdir(root.c_str());
    }
    // Creates root/<pid>/stat holding content and records both paths for TearDown; the result of
    // mkdir is not checked.
    void writeStat(long pid, const std::string& content) {
        std::string dir = root + "/" + std::to_string(pid);
        ::mkdir(dir.c_str(), 0700);
        dirs.push_back(dir);
        std::string file = dir + "/stat";
        std::ofstream(file) << content;
        files.push_back(file);
    }
    std::string root;
    std::vector<std::string> dirs;
    std::vector<std::string> files;
};

TEST_F(HostProcFixture, RecordsAreReadOnlyForTheirOwnProcess) {
    // Expected milliseconds are ticks * 1000 / clock rate; at 100 ticks per second, 250 gives 2500
    // and 40 gives 400.
    long ticks = ::sysconf(_SC_CLK_TCK);
    // utime 250 and stime 40 clock ticks; the command name holds blanks and parentheses.
    const std::string tail =
        " S 1 4321 4321 0 -1 4194560 1234 0 0 0 250 40 0 0 20 0 3 0 12345 1000000 500 "
        "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0\n";
    // The OK result expected for this record means the command name is taken up to its last
    // closing parenthesis, because the fields after it must still give utime 250.
    writeStat(4321, "4321 (java) (x) y)" + tail);
    writeStat(4322, "4399 (java)" + tail);  // another process's record
    writeStat(4323, "");
    writeStat(4324, "4324 (java) S 1 2\n");   // cut short
    writeStat(4325, "4325 java S 1 2 3\n");  // no command in parentheses

    struct Case {
        long pid;
        HOST_Status status;
    };
    // 4322's record names pid 4399, 4326 has no directory at all, and pids 0 and -1 are refused
    // before any file is read.
    const Case cases[] = {{4321, HOST_OK},           {4322, HOST_OTHER_PROCESS},
                          {4323, HOST_END_OF_FILE},  {4324, HOST_OTHER_PROCESS},
                          {4325, HOST_OTHER_PROCESS}, {4326, HOST_OPEN_FAILED},
                          {0, HOST_OTHER_PROCESS},   {-1, HOST_OTHER_PROCESS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        HOST_CPUTimes t;
        EXPECT_EQ(HOST_ProcessCPUTimes(c.pid, &t, root.c_str()), c.status);
        if (c.status == HOST_OK) {
            EXPECT_EQ(t.userMillis, 250LL * 1000 / ticks);
            EXPECT_EQ(t.systemMillis, 40LL * 1000 / ticks);
        } else {
            EXPECT_EQ(t.userMillis, 0);
            EXPECT_EQ(t.systemMillis, 0);
        }
        // What was read is kept for traces, also when it is refused.
        EXPECT_EQ(t.record.empty(), c.status == HOST_END_OF_FILE || c.status == HOST_OPEN_FAILED || c.pid <= 0);
        if (c.status == HOST_OPEN_FAILED) {
            EXPECT_EQ(t.errorNumber, ENOENT);
            EXPECT_EQ(t.path, root + "/4326/stat");
        }
    }
}

TEST(Host, AProcessThatDoesNotExistIsRefused) {
    HOST_CPUTimes t;
    // A pid near the top of the int range, expected to have no /proc entry, so the open fails with
    // ENOENT.
    EXPECT_EQ(HOST_ProcessCPUTimes(0x7FFFFFF0L, &t), HOST_OPEN_FAILED);
    EXPECT_EQ(t.errorNumber, ENOENT);
}

TEST(Host, ProcessorCountAndNodeName) {
    // The count must match the online-processor count that sysconf reports, not the configured
    // count.
    EXPECT_EQ(HOST_ProcessorCount(), static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_GE(HOST_ProcessorCount(), 1);
    std::string name;
    ASSERT_TRUE(HOST_NodeName(name));
    EXPECT_FALSE(name.empty());
}

}  // namespace
