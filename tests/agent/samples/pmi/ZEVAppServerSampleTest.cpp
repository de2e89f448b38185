// What the application-server sample adds to the family: the roll-up totals the server
// stores, the CPU time of a process from its status record, and the processor count.
#include "PmiTestSupport.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::unique_ptr<ZEVAppServerSample> serverSample() {
    std::unique_ptr<ZEVPMISample> sample = buildSample(1, "");
    return std::unique_ptr<ZEVAppServerSample>(dynamic_cast<ZEVAppServerSample*>(sample.release()));
}

TEST(AppServerSample, RollUpValuesGoToTheirKeys) {
    std::unique_ptr<ZEVAppServerSample> sample = serverSample();
    ASSERT_NE(sample, nullptr);
    sample->saveRollUpValues(0, 1, 2, 3, 4, 5, 6, 7, 8, -1);
    const std::pair<int, const char*> expected[] = {{78, "0"},  {207, "1"}, {129, "2"}, {130, "3"}, {131, "4"},
                                                    {240, "5"}, {241, "6"}, {242, "7"}, {260, "8"}, {261, "-"}};
    for (const auto& [key, text] : expected) EXPECT_EQ(valueText(*sample, key), text) << "key " << key;
}

TEST(AppServerSample, NameIsSetByTheServerOnly) {
    std::unique_ptr<ZEVAppServerSample> sample = serverSample();
    sample->saveStringData(5, "server1");
    EXPECT_STREQ(sample->getResourceName().data(), "server1");
    std::unique_ptr<ZEVTransportableData> copy(sample->clone());
    EXPECT_STREQ(copy->getStringData(5).data(), "server1");
}

class ProcessCPU : public ::testing::Test {
protected:
    MessageRecorder messages;
    const std::string procRoot = std::string(ZEV_PMI_FIXTURES) + "/proc";
};

TEST_F(ProcessCPU, OwnProcessIsPositiveAndGrows) {
    const unsigned self = static_cast<unsigned>(::getpid());
    long long first = ZEVAppServerSample::getProcessCPUUsage(self);
    // Burn CPU until the kernel's tick-based account moves.
    long long later = first;
    volatile unsigned long sink = 0;
    while (later <= first || later <= 0) {
        for (unsigned long i = 0; i < 10000000UL; ++i) sink += i;
        later = ZEVAppServerSample::getProcessCPUUsage(self);
    }
    EXPECT_GE(first, 0);
    EXPECT_GT(later, first);
    EXPECT_TRUE(messages.identifiers().empty());
}

TEST_F(ProcessCPU, RecordsOfFixtures) {
    ASSERT_EQ(::sysconf(_SC_CLK_TCK), 100) << "the fixtures count clock ticks of 10 ms";
    struct Case {
        unsigned pid;
        long long cpu;
        const char* message;  // the start of message 30's text, or null for none
    };
    const Case cases[] = {
        {4321, 2160000000LL, nullptr},  // 25 days, more than 32 bits hold
        {4322, -1, nullptr},            // the record of another process
        {4323, -1, "Operation failed: read "},
        {4324, -1, nullptr},  // a process that has ended: its status tells
        {4325, -1, "Operation failed: open "},
    };
    for (const Case& c : cases) {
        const std::size_t before = messages.identifiers().size();
        EXPECT_EQ(ZEVAppServerSample::getProcessCPUUsage(c.pid, procRoot.c_str()), c.cpu) << c.pid;
        const std::vector<std::string> ids = messages.identifiers();
        const std::vector<std::string> texts = messages.descriptions();
        if (c.message == nullptr) {
            EXPECT_EQ(ids.size(), before) << c.pid;
            continue;
        }
        ASSERT_EQ(ids.size(), before + 1) << c.pid;
        EXPECT_EQ(ids.back(), "ZEV0030E");
        const std::string path = procRoot + "/" + std::to_string(c.pid) + "/stat";
        EXPECT_EQ(texts.back().rfind(std::string(c.message) + path + ": ", 0), 0u) << texts.back();
        if (c.pid == 4323) {
            EXPECT_NE(texts.back().find("Unexpected end-of-file"), std::string::npos);
        }
    }
    // A process the caller knows may have ended (its server was asked to stop) is no news.
    const std::size_t before = messages.identifiers().size();
    EXPECT_EQ(ZEVAppServerSample::getProcessCPUUsage(4325, procRoot.c_str(), [] { return false; }), -1);
    EXPECT_EQ(messages.identifiers().size(), before);
}

// A server's process that ends between the status pass and the read of its record, as a
// stop or a crash does at any moment, tells nothing the status pass will not: no message.
TEST_F(ProcessCPU, AProcessThatHasEndedIsNoNews) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::size_t before = messages.identifiers().size();
    EXPECT_EQ(ZEVAppServerSample::getProcessCPUUsage(static_cast<unsigned>(child)), -1);
    EXPECT_EQ(messages.identifiers().size(), before);
}

TEST(Processors, OneCountOnEveryCallAndThread) {
    const long long count = ZEVAppServerSample::getNumProcessors();
    EXPECT_GE(count, 1);
    EXPECT_EQ(count, std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    std::vector<std::thread> threads;
    std::vector<long long> seen(4, 0);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = ZEVAppServerSample::getNumProcessors(); });
    }
    for (std::thread& t : threads) t.join();
    for (long long s : seen) EXPECT_EQ(s, count);
}

}  // namespace
