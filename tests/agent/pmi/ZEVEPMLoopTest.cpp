// The collector thread on a clock the test drives: timers, sleeps ended by submissions, the
// client loop, recovery and shut-down with requests still queued.
#include "LoopCollector.h"
#include "PmiTestWorld.h"
#include "tests/support/WallClockStep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Request = ZEVEPMDataCollector::EPMCollectionRequest;

std::vector<std::string> withoutWaits(const std::vector<std::string>& journal) {
    std::vector<std::string> out;
    for (const std::string& e : journal)
        if (e.rfind("wait", 0) != 0) out.push_back(e);
    return out;
}

// A gate a slot waits at until the test opens it.
class Gate {
public:
    void pass() {
        std::unique_lock<std::mutex> hold(mutex);
        reached = true;
        changed.notify_all();
        changed.wait(hold, [&] { return open; });
    }
    void awaitArrival() {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return reached; });
    }
    void openUp() {
        std::lock_guard<std::mutex> hold(mutex);
        open = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;
};

class ZEVEPMLoopTest : public ::testing::Test {
protected:
    PmiTestWorld world;
};

TEST_F(ZEVEPMLoopTest, TimersRunDiscoveryAndRefreshAtOnceAndPingOneIntervalLater) {
    world.parms().setDiscoverInterval(1);
    world.parms().setTimeBetweenPings(20);
    world.parms().setTimeRefreshNameCache(50);
    LoopCollector collector;
    collector.allowAdvances(5);
    ASSERT_EQ(1, collector.startBackgroundThread());
    ASSERT_TRUE(collector.waitForEntry("wait 20", 2));
    ASSERT_TRUE(collector.waitForEntry("discover@60"));
    collector.shutdown();
    std::vector<std::string> expected = {
        "createJavaVM@0", "startAsyncProcessHandler@0", "createCollectorObject@0", "setDelimiter@0",
        "discover@0",     "refresh@0",                  "levels@0",
        "ping@20",        "adminStatus@20",
        "ping@40",        "adminStatus@40",
        "refresh@50",     "levels@50",
        "discover@60"};
    std::vector<std::string> got = withoutWaits(collector.journal());
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(expected, got);
    std::vector<std::string> waits;
    for (const std::string& e : collector.journal())
        if (e.rfind("wait", 0) == 0) waits.push_back(e);
    ASSERT_GE(waits.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"wait 20", "wait 20", "wait 10", "wait 10"}),
              std::vector<std::string>(waits.begin(), waits.begin() + 4));
    EXPECT_EQ(0u, collector.journal().back().rfind("destroyJavaVM@", 0));
}

TEST_F(ZEVEPMLoopTest, IntervalsOfZeroOrLessTakeTheirDefaults) {
    struct Case {
        int discover, ping, refresh;
    } cases[] = {{0, 0, 0}, {-3, -5, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discover);
        world.parms().setDiscoverInterval(c.discover);
        world.parms().setTimeBetweenPings(c.ping);
        world.parms().setTimeRefreshNameCache(c.refresh);
        LoopCollector collector;
        // 60 s pings, 300 s refreshes, 15 min discoveries: 15 sleeps reach 900 s.
        collector.allowAdvances(15);
        ASSERT_EQ(1, collector.startBackgroundThread());
        ASSERT_TRUE(collector.waitForEntry("discover@900"));
        collector.shutdown();
        EXPECT_EQ(1, collector.countOf("ping@60"));
        EXPECT_EQ(1, collector.countOf("refresh@300"));
        EXPECT_EQ(1, collector.countOf("refresh@600"));
        // No spinning: two discoveries in 900 s, each followed by a sleep.
        EXPECT_EQ(2, collector.countOf("discover@0") + collector.countOf("discover@900"));
        int discoveries = 0;
        for (const std::string& e : collector.journal()) discoveries += e.rfind("discover@", 0) == 0;
        EXPECT_EQ(2, discoveries);
    }
}

// The rounds keep time on the steady clock. Pinged every second, in real time: the time of
// day stepped back stops no round, and stepped forward runs no discovery or name refresh
// before its interval (due in 15 and 5 minutes).
TEST_F(ZEVEPMLoopTest, AStepOfTheTimeOfDayNeitherHoldsBackNorHurriesTheRounds) {
    for (long long step : {-240LL, 3600LL}) {
        SCOPED_TRACE(step);
        world.parms().setDiscoverInterval(15);
        world.parms().setTimeBetweenPings(1);
        world.parms().setTimeRefreshNameCache(300);
        WallClockStep clock;
        LoopCollector collector;
        collector.realTime = true;
        ASSERT_EQ(1, collector.startBackgroundThread());
        ASSERT_TRUE(collector.waitForEntry("ping@0"));
        clock.to(step);
        const int pings = collector.countOf("ping@0");
        EXPECT_TRUE(collector.waitForEntry("ping@0", pings + 2));
        collector.shutdown();
        EXPECT_EQ(1, collector.countOf("discover@0"));
        EXPECT_EQ(1, collector.countOf("refresh@0"));
    }
}

TEST_F(ZEVEPMLoopTest, ASubmissionEndsTheSleepAndRunsAtOnce) {
    LoopCollector collector;
    ASSERT_EQ(1, collector.startBackgroundThread());
    ASSERT_TRUE(collector.waitForEntry("wait 60"));
    Request request(Request::EPMAppServerData, "server1");
    EXPECT_EQ(0u, collector.startProcessing(request));
    EXPECT_EQ(nullptr, request.get());
    EXPECT_EQ(0u, request.getReturnCode());
    EXPECT_EQ(1, collector.countOf("process server1@0"));
    // Back to sleep for what is left of the nearest interval.
    ASSERT_TRUE(collector.waitForEntry("wait 60", 2));
    collector.shutdown();
}

TEST_F(ZEVEPMLoopTest, AClientThatCannotBeMadeIsReportedOnceAndRequestsGetNotActive) {
    LoopCollector collector;
    collector.failClientCreations(1000);
    ASSERT_EQ(1, collector.startBackgroundThread());
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(collector.waitForEntry("createCollectorObject@0", round));
        ASSERT_TRUE(collector.waitForEntry("wait 60", round));
        Request request(Request::EPMPing, "server1");
        collector.startProcessing(request);
        EXPECT_EQ(nullptr, request.get());
        EXPECT_EQ(34u, request.getReturnCode());
    }
    EXPECT_EQ(1, world.count("ZEV0101E"));
    EXPECT_EQ(5, collector.getAdminServerStatus());
    // The loop goes on retrying: its flag is read once it has ended.
    collector.shutdown();
    // Retries run with reporting off, and reporting is back on between them.
    EXPECT_EQ(0, collector.debugFlagAtLastCreation());
    EXPECT_EQ(1, collector.getDebugJavaException());
    EXPECT_EQ(0, collector.countOf("process server1@0"));
}

// The new frame's timers are fresh, but the call that ended the last one waits a moment
// before it is made again.
TEST_F(ZEVEPMLoopTest, AFailureInTheMainLoopRecoversWithFreshTimersAndTheFailedCallWaits) {
    world.parms().setTimeBetweenPings(20);
    LoopCollector collector;
    collector.failCalls("discover", 1, 31);
    collector.allowAdvances(2);
    ASSERT_EQ(1, collector.startBackgroundThread());
    ASSERT_TRUE(collector.waitForEntry("wait 20"));
    collector.shutdown();
    std::vector<std::string> expected = {"createJavaVM@0", "startAsyncProcessHandler@0",
                                         "createCollectorObject@0", "setDelimiter@0", "discover@0",
                                         "handleFatal@0", "setDelimiter@0", "refresh@0", "levels@0",
                                         "wait 1", "discover@1", "wait 20"};
    std::vector<std::string> got = collector.journal();
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(expected, got);
    EXPECT_EQ(5, collector.getAdminServerStatus());
}

// A periodic call that fails every time ends frame after frame; each new frame makes that call
// again only after a pause that doubles up to a minute, so a failure that lasts costs a call a
// minute, not a spinning thread. A ping already comes once an interval: its pause is never
// longer, so the first ping after an outage comes an interval after the last failed one. The
// first call that works brings the job's rounds back.
TEST_F(ZEVEPMLoopTest, ACallThatKeepsFailingBacksOffUntilItWorksAgain) {
    struct Case {
        const char* slot;
        std::vector<unsigned long> times;  // 8 failing calls, then 3 that work
    } cases[] = {
        {"refresh", {0, 1, 3, 7, 15, 31, 63, 123, 183, 193, 203}},
        {"discover", {0, 1, 3, 7, 15, 31, 63, 123, 183, 243, 303}},
        // A ping is due an interval after the frame's discovery, whatever its pause.
        {"ping", {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        world.parms().setDiscoverInterval(1);
        world.parms().setTimeBetweenPings(5);
        world.parms().setTimeRefreshNameCache(10);
        LoopCollector collector;
        collector.failCalls(c.slot, 8, 61);
        collector.allowAdvances(400);
        ASSERT_EQ(1, collector.startBackgroundThread());
        ASSERT_TRUE(collector.waitForEntry(std::string(c.slot) + "@" + std::to_string(c.times.back())));
        collector.shutdown();
        std::vector<unsigned long> times = collector.callTimes(c.slot);
        ASSERT_GE(times.size(), c.times.size());
        times.resize(c.times.size());
        EXPECT_EQ(c.times, times);
        // Every failure still takes the recovery road, and nothing else does.
        EXPECT_EQ(8u, collector.callTimes("handleFatal").size());
    }
}

// The row delimiter refused at the start of a frame ends it before any job runs, and the
// recovery after it does nothing that would stop the next start failing too: each new frame
// starts only after the pause a failing job waits, doubling up to a minute, and a request
// submitted meanwhile is completed with 34 at once while the pause goes on. The first start
// that works runs the jobs as a fresh frame does.
TEST_F(ZEVEPMLoopTest, AFrameWhoseStartFailsStartsAgainOnlyAfterItsPause) {
    world.parms().setDiscoverInterval(1);
    world.parms().setTimeBetweenPings(5);
    world.parms().setTimeRefreshNameCache(10);
    {
        LoopCollector collector;
        collector.failCalls("setDelimiter", 8, 31);
        collector.allowAdvances(400);
        ASSERT_EQ(1, collector.startBackgroundThread());
        ASSERT_TRUE(collector.waitForEntry("discover@183"));
        collector.shutdown();
        // The loop may have run on before the shut-down: only the failures' rounds are compared.
        const std::vector<unsigned long> starts = {0, 1, 3, 7, 15, 31, 63, 123, 183};
        std::vector<unsigned long> times = collector.callTimes("setDelimiter");
        ASSERT_GE(times.size(), starts.size());
        times.resize(starts.size());
        EXPECT_EQ(starts, times);
        EXPECT_EQ(8u, collector.callTimes("handleFatal").size());
        EXPECT_EQ(183u, collector.callTimes("discover").front());
    }
    LoopCollector collector;
    collector.failCalls("setDelimiter", 2, 31);
    ASSERT_EQ(1, collector.startBackgroundThread());
    ASSERT_TRUE(collector.waitForEntry("wait 1"));
    Request request(Request::EPMAppServerData, "server1");
    collector.startProcessing(request);
    EXPECT_EQ(nullptr, request.get());
    EXPECT_EQ(34u, request.getReturnCode());
    // The pause goes on for the second it has left: no new start meanwhile.
    EXPECT_TRUE(collector.waitForEntry("wait 1", 2));
    collector.shutdown();
    EXPECT_EQ(std::vector<unsigned long>{0}, collector.callTimes("setDelimiter"));
    EXPECT_EQ(0, collector.countOf("process server1@0"));
}

TEST_F(ZEVEPMLoopTest, ShutdownCompletesEveryQueuedRequestWithNotActive) {
    LoopCollector collector;
    Gate gate;
    collector.onProcess = [&](Request* request) {
        if (std::string(request->getApplicationServerName()) == "first") gate.pass();
    };
    ASSERT_EQ(1, collector.startBackgroundThread());
    ASSERT_TRUE(collector.waitForEntry("wait 60"));
    Request first(Request::EPMPing, "first");
    collector.startProcessing(first);
    gate.awaitArrival();
    std::vector<std::unique_ptr<Request>> queued;
    for (const char* name : {"second", "third"}) {
        queued.emplace_back(new Request(Request::EPMPing, name));
        EXPECT_EQ(0u, collector.startProcessing(*queued.back()));
    }
    std::thread stopper([&] { collector.shutdown(); });
    while (!collector.stopping()) std::this_thread::yield();
    queued.emplace_back(new Request(Request::EPMPing, "meanwhile"));
    collector.startProcessing(*queued.back());
    gate.openUp();
    stopper.join();
    EXPECT_FALSE(collector.running());
    EXPECT_EQ(nullptr, first.get());
    EXPECT_EQ(0u, first.getReturnCode());
    for (auto& request : queued) {
        SCOPED_TRACE(request->getApplicationServerName());
        EXPECT_EQ(nullptr, request->get());
        EXPECT_EQ(34u, request->getReturnCode());
    }
    EXPECT_EQ(1, collector.countOf("destroyJavaVM@0"));
    // Once ended, submissions are refused at once.
    Request late(Request::EPMPing, "late");
    EXPECT_EQ(34u, collector.startProcessing(late));
}

TEST_F(ZEVEPMLoopTest, AFailedJVMStartRefusesEveryRequest) {
    LoopCollector collector;
    collector.createJavaVMResult = 50;
    EXPECT_EQ(0, collector.startBackgroundThread());
    Request request(Request::EPMAppServerData, "server1");
    EXPECT_EQ(34u, collector.startProcessing(request));
    EXPECT_EQ(nullptr, request.get());
    EXPECT_EQ(34u, request.getReturnCode());
    ZEVReturnCode rc;
    EXPECT_EQ(nullptr, collector.attachThread(rc, "late"));
    EXPECT_EQ(34u, static_cast<unsigned>(rc));
    EXPECT_EQ(0, collector.countOf("createCollectorObject@0"));
}

}  // namespace
