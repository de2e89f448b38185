// The profiler monitor thread of a server whose collector connection and polls the test
// plays: background polls only while something is collected, at the sample interval;
// on-demand requests served at once; 21 without a connection or while ending; every queued
// request answered at a stop; stop times honoured also without background polls; polls and
// stop times kept on the steady clock whatever the time of day does.
#include "AppServerTestKit.h"

#include "agent/protocol/ZEVPollRequest.h"
#include "tests/support/WallClockStep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
using Clock = std::chrono::steady_clock;

bool eventually(const std::function<bool()>& condition, int millis = 20000) {
    for (int waited = 0; waited < millis; waited += 5) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Polls are counted (and may be held up); the connection and the collections are flags.
class MonitorServer : public ZEVApplicationServerBase {
public:
    explicit MonitorServer(const char* name) : ZEVApplicationServerBase(name, Running, MonitoredServerType, 1) {}
    ~MonitorServer() override { shutdown(); }
    int collectingProfilerData() const override { return profiler; }
    int collectingWorkloadData() const override { return workload; }
    int isConnectedWithProfiler() const override { return connected; }
    unsigned obtainSamplesFromProfiler(ZEVPollRequest& request, const ZEVResourceAnchor* query) override {
        if (query->getSampleType() == ZEVSample::FullPollQuerySampleType)
            ++backgroundPolls;
        else
            ++onDemandPolls;
        lastMask = request.getMask();
        while (holdPolls) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    }
    unsigned stopProfilerCollection() override {
        ++collectionStops;
        profiler = 0;
        return 0;
    }
    void startedCollectingProfilerData(int flag) override {
        profiler = flag;
        wakeupBackgroundProfilerMonitor();
    }
    unsigned sendInitProfilerCollectionRequest(const ZEVInitiateCollectionRequest&, long long*) override {
        return 0;
    }
    void set(int interval) { profilerSampleInterval = interval; }
    bool monitorRuns() {
        lock(ZEVShared);
        bool runs = profilerMonitorThread != nullptr;
        release(ZEVShared);
        return runs;
    }
    std::size_t queued() {
        lock(ZEVShared);
        std::size_t n = profilerRequestQueue.entries();
        release(ZEVShared);
        return n;
    }
    using ZEVApplicationServerBase::getOnDemandProfilerSamples;
    using ZEVApplicationServerBase::stopProfilerMonitorThread;

    std::atomic<int> profiler{0}, workload{0}, connected{1};
    std::atomic<int> backgroundPolls{0}, onDemandPolls{0}, collectionStops{0};
    std::atomic<bool> holdPolls{false};
    std::atomic<long long> lastMask{0};
};

class ProfilerMonitor : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        // The monitor waits in real time.
        useRealClocks();
        startAgent("<MonitorAppServer Name=\"server1\" JVMProfilerSampleInterval=\"0\" JVMProfilerCollect=\"T\" "
                   "JVMProfilerCollectStopAfter=\"0\"/>\n");
    }
    std::unique_ptr<MonitorServer> make(int interval, int profiler) {
        auto server = std::make_unique<MonitorServer>("server1");
        server->set(interval);
        server->profiler = profiler;
        server->init();
        EXPECT_TRUE(eventually([&] { return server->monitorRuns(); }));
        return server;
    }
};

TEST_F(ProfilerMonitor, IntervalZeroNeverPollsInTheBackground) {
    auto server = make(0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(server->backgroundPolls.load(), 0);
    ZEVResourceAnchor query(ZEVSample::ThreadSampleType, "");
    EXPECT_EQ(server->getOnDemandProfilerSamples(&query), 0u);
    EXPECT_EQ(server->onDemandPolls.load(), 1);
    EXPECT_EQ(server->backgroundPolls.load(), 0);
}

TEST_F(ProfilerMonitor, PollsEverySecondWhileCollectingAndOnDemandAtOnce) {
    auto server = make(1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    int polls = server->backgroundPolls.load();
    EXPECT_GE(polls, 3);
    EXPECT_LE(polls, 5);
    EXPECT_EQ(server->lastMask.load(), 0x200LL | 0x40000 | 0x80000 | 0x2000000);
    // On demand: served at once, and the background rhythm goes on.
    ZEVResourceAnchor query(ZEVSample::ThreadSampleType, "");
    auto started = Clock::now();
    EXPECT_EQ(server->getOnDemandProfilerSamples(&query), 0u);
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(900));
    EXPECT_EQ(server->onDemandPolls.load(), 1);
    // Nothing collected: no background polls at all.
    server->profiler = 0;
    server->wakeupBackgroundProfilerMonitor();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int before = server->backgroundPolls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    EXPECT_EQ(server->backgroundPolls.load(), before);
}

TEST_F(ProfilerMonitor, WithoutAConnectionOrAMonitorRequestsGet21) {
    auto server = make(0, 1);
    server->connected = 0;
    ZEVResourceAnchor query(ZEVSample::ThreadSampleType, "");
    EXPECT_EQ(server->getOnDemandProfilerSamples(&query), 21u);
    EXPECT_EQ(server->onDemandPolls.load(), 0);
    server->stopProfilerMonitorThread(1);
    EXPECT_FALSE(server->monitorRuns());
    EXPECT_EQ(server->getOnDemandProfilerSamples(&query), 21u);
    // Started again by the next start.
    server->startProfilerMonitorThread();
    ASSERT_TRUE(eventually([&] { return server->monitorRuns(); }));
    server->connected = 1;
    server->profiler = 1;
    EXPECT_EQ(server->getOnDemandProfilerSamples(&query), 0u);
}

TEST_F(ProfilerMonitor, AStopAnswersEveryQueuedRequestThenEnds) {
    auto server = make(0, 1);
    ZEVResourceAnchor query(ZEVSample::ThreadSampleType, "");
    // The first request holds the monitor inside its poll while three more queue up.
    server->holdPolls = true;
    auto first = std::async(std::launch::async, [&] { return server->getOnDemandProfilerSamples(&query); });
    ASSERT_TRUE(eventually([&] { return server->onDemandPolls.load() == 1; }));
    std::vector<std::future<unsigned>> queued;
    for (int i = 0; i < 3; ++i)
        queued.push_back(std::async(std::launch::async, [&] { return server->getOnDemandProfilerSamples(&query); }));
    ASSERT_TRUE(eventually([&] { return server->queued() == 3; }));
    auto stopper = std::async(std::launch::async, [&] { server->stopProfilerMonitorThread(1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server->holdPolls = false;
    EXPECT_EQ(first.get(), 0u);
    for (auto& request : queued) EXPECT_EQ(request.get(), 21u);
    stopper.get();
    EXPECT_EQ(server->onDemandPolls.load(), 1);
    EXPECT_FALSE(server->monitorRuns());
}

TEST_F(ProfilerMonitor, AnUnforcedStopKeepsAMonitorThatHasWork) {
    auto server = make(0, 0);
    server->workload = 1;
    server->stopProfilerMonitorThread(0);
    EXPECT_TRUE(server->monitorRuns());
    server->workload = 0;
    server->stopProfilerMonitorThread(0);
    EXPECT_FALSE(server->monitorRuns());
}

TEST_F(ProfilerMonitor, AStopTimeEndsTheCollectionAlsoAtIntervalZero) {
    // The time of day stepped back after the start holds the stop back no more than in step:
    // the stop 2 s away comes far within the 1 000 s it would wait on the stepped clock.
    for (long long step : {0LL, -1000LL}) {
        SCOPED_TRACE(step);
        WallClockStep clock;
        auto server = make(0, 0);
        RWCString letters("T");
        EXPECT_EQ(server->startProfilerDataCollection(letters, 2, -1, -1, nullptr, nullptr), 0u);
        EXPECT_EQ(server->profiler.load(), 1);
        clock.to(step);
        ASSERT_TRUE(eventually([&] { return server->collectionStops.load() == 1; }, 120000));
        EXPECT_EQ(server->getProfilerCollectionMask(), 0);
    }
}

// Polled every second, collecting: the time of day stepped back 120 seconds stops no poll.
TEST_F(ProfilerMonitor, TheTimeOfDaySteppedBackHoldsNoPollBack) {
    WallClockStep clock;
    auto server = make(1, 1);
    ASSERT_TRUE(eventually([&] { return server->backgroundPolls.load() >= 1; }));
    clock.to(-120);
    const int polls = server->backgroundPolls.load();
    EXPECT_TRUE(eventually([&] { return server->backgroundPolls.load() >= polls + 2; }, 30000));
}

// With a poll and a stop an hour away, the time of day stepped two hours forward brings
// neither early. The monitor acts on what is due in the pass a wake-up starts: two on-demand
// requests make two passes, the first woken after the step.
TEST_F(ProfilerMonitor, TheTimeOfDaySteppedForwardBringsNoPollOrStopEarly) {
    for (int stopAfter : {0, 3600}) {
        SCOPED_TRACE(stopAfter);
        WallClockStep clock;
        auto server = make(3600, 0);
        RWCString letters("T");
        EXPECT_EQ(server->startProfilerDataCollection(letters, stopAfter, -1, -1, nullptr, nullptr), 0u);
        ASSERT_EQ(server->profiler.load(), 1);
        clock.to(7200);
        ZEVResourceAnchor query(ZEVSample::ThreadSampleType, "");
        EXPECT_EQ(server->getOnDemandProfilerSamples(&query), 0u);
        EXPECT_EQ(server->getOnDemandProfilerSamples(&query), 0u);
        EXPECT_EQ(server->onDemandPolls.load(), 2);
        EXPECT_EQ(server->backgroundPolls.load(), 0);
        EXPECT_EQ(server->collectionStops.load(), 0);
    }
}

}  // namespace
