// The log-file collector task: its schedule (the 60/90 example scaled down to 2/3 seconds),
// files registered during a wait or before the collector exists, shut-down during a wait,
// and log files deleted while passes run. The schedule is read from the collector's flow
// trace, so it does not depend on how fast the machine is.
#include "EventTestSupport.h"

#include "agent/events/ZEVLogFileCollector.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class ZEVLogFileCollectorTest : public ::testing::Test {
protected:
    void SetUp() override { TAV6_SetFlags("ZEVCLGFI", 0x01); }
    void TearDown() override { TAV6_SetFlags("ZEVCLGFI", 0x80); }

    // The scans and waits of the captured trace, in order: "S<file>" and "W<seconds>".
    std::vector<std::string> schedule(const std::vector<std::string>& files) {
        std::vector<std::string> steps;
        for (const TAV6_CapturedLine& line : capture.lines()) {
            for (std::size_t i = 0; i < files.size(); ++i)
                if (line.text == "Scanning <" + files[i] + ">")
                    steps.push_back("S" + std::to_string(i + 1));
            if (line.text.rfind("Waiting ", 0) == 0)
                steps.push_back("W" + line.text.substr(8, line.text.find(' ', 8) - 8));
        }
        return steps;
    }
    // Waits until the trace holds `count` lines containing the text; answers whether it does.
    bool waitForTrace(const std::string& text, std::size_t count, std::chrono::seconds limit) {
        auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            if (capture.count(text) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ZEVAgentEnvironment environment;
    AgentSettings settings{"6.1", ""};
    LogEventRecorder recorder;
    TempFolder folder;
    TAV6_Capture capture;
};

TEST_F(ZEVLogFileCollectorTest, PassesSettleOnTheShortestTimeLeft) {
    std::vector<std::string> names = {folder.path("a.log"), folder.path("b.log")};
    for (const std::string& n : names)
        writeFile(n, "");
    ZEVLogFileCollector collector(2);
    ZEVLogFile first(names[0].c_str(), 2, 5, nullptr);
    ZEVLogFile second(names[1].c_str(), 3, 5, nullptr);
    ASSERT_EQ(1, collector.startBackgroundThread());
    ASSERT_TRUE(waitForTrace("Waiting ", 6, std::chrono::seconds(60)));
    collector.shutdown();
    std::vector<std::string> steps = schedule(names);
    std::vector<std::string> expected = {"S1", "S2", "W2", "S1", "W1", "S2", "W1", "S1", "W1", "W1", "S1", "S2", "W1"};
    ASSERT_GE(steps.size(), expected.size());
    steps.resize(expected.size());
    EXPECT_EQ(expected, steps);
}

TEST_F(ZEVLogFileCollectorTest, FileRegisteredDuringAWaitIsScannedAtTheNextPass) {
    std::string name = folder.path("late.log");
    writeFile(name, "");
    ZEVLogFileCollector collector(2);
    ASSERT_EQ(1, collector.startBackgroundThread());
    ASSERT_TRUE(waitForTrace("Waiting 2 seconds", 1, std::chrono::seconds(30)));
    ZEVLogFile file(name.c_str(), 100, 5, nullptr);
    EXPECT_TRUE(waitForTrace("Scanning <" + name + ">", 1, std::chrono::seconds(30)));
    collector.shutdown();
}

TEST_F(ZEVLogFileCollectorTest, FileMadeBeforeTheCollectorIsAdopted) {
    std::string name = folder.path("early.log");
    writeFile(name, "");
    // Deleted by its owner before the collector goes, as the servers do.
    ZEVLogFile* file = new ZEVLogFile(name.c_str(), 60, 5, nullptr);
    ZEVLogFileCollector collector(1);
    EXPECT_EQ(1, collector.entries());
    ASSERT_EQ(1, collector.startBackgroundThread());
    EXPECT_TRUE(waitForTrace("Scanning <" + name + ">", 1, std::chrono::seconds(30)));
    // The first scan has measured the file once it reports a successful open; what is
    // appended from then on is new.
    auto until = Clock::now() + std::chrono::seconds(30);
    while (!file->successful() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    appendFile(name, fixedRecord("ADO0001I"));
    collector.shutdown();
    file->read();
    EXPECT_EQ(std::vector<std::string>{"ADO0001I"}, recorder.messageIds());
    delete file;
    EXPECT_EQ(0, collector.entries());
}

TEST_F(ZEVLogFileCollectorTest, ShutdownDuringAWaitEndsAtOnce) {
    ZEVLogFileCollector collector(3600);
    ASSERT_EQ(1, collector.startBackgroundThread());
    ASSERT_TRUE(waitForTrace("Waiting 3600 seconds", 1, std::chrono::seconds(30)));
    auto start = Clock::now();
    collector.shutdown();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
}

TEST_F(ZEVLogFileCollectorTest, LogFilesComeAndGoWhilePassesRun) {
    TAV6_SetFlags("ZEVCLGFI", 0x80);
    std::string name = folder.path("busy.log");
    writeFile(name, "");
    ZEVLogFileCollector collector(1);
    ASSERT_EQ(1, collector.startBackgroundThread());
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            appendFile(name, fixedRecord("BSY" + std::to_string(i)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<std::thread> owners;
    for (int t = 0; t < 3; ++t) {
        owners.emplace_back([&] {
            auto until = Clock::now() + std::chrono::seconds(3);
            while (Clock::now() < until) {
                ZEVLogFile* file = new ZEVLogFile(name.c_str(), 1, 5, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                delete file;
            }
        });
    }
    for (std::thread& t : owners)
        t.join();
    stop = true;
    writer.join();
    // Files still listed when the collector goes are deleted with it.
    new ZEVLogFile(name.c_str(), 1, 5, nullptr);
    new ZEVLogFile(name.c_str(), 1, 5, nullptr);
    EXPECT_EQ(2, collector.entries());
}

}  // namespace
