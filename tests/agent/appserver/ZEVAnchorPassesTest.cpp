// Retiring a server's anchors: marking after a collection, per data source, and removal by
// time, on the worked values; and the housekeeper that runs the removal.
#include "AppServerTestKit.h"

#include "FakeAgentTasks.h"
#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVHouseKeeper.h"
#include "agent/runtime/ZEVFreedMemory.h"
#include "agent/runtime/ZEVMemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using Server = ZEVApplicationServerBase;

ZEVResourceAnchor* findAnchor(Server& server, int type, const char* name) {
    ZEVResourceAnchor probe(static_cast<ZEVSample::_SampleType>(type), name);
    return static_cast<ZEVResourceAnchor*>(server.getResourceAnchorTable().find(&probe));
}

class AnchorPasses : public AppServerAgent {};

TEST_F(AnchorPasses, ACollectionMarksWhatItDidNotRefresh) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    server->saveSample(new RoadSample(9, "old"), ZEVResourceAnchor::NormalSample, 6);
    server->saveSample(new RoadSample(9, "new"), ZEVResourceAnchor::NormalSample, 7);
    server->saveSample(new RoadSample(13, "heap"), ZEVResourceAnchor::NormalSample, 1);
    server->removeObsoleteResourceAnchors(ZEVSample::PMIDataSource, 7);
    EXPECT_EQ(findAnchor(*server, 9, "old")->isPendingLogicallyDeleted(), 1);
    EXPECT_EQ(findAnchor(*server, 9, "new")->isPendingLogicallyDeleted(), 0);
    // Heap data comes on demand only: the data-source pass leaves it.
    server->removeObsoleteResourceAnchors(ZEVSample::getDataSource(13), 2);
    EXPECT_EQ(findAnchor(*server, 13, "heap")->isPendingLogicallyDeleted(), 0);
}

TEST_F(AnchorPasses, AQueryMarksOnlyItsOwnType) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    server->saveSample(new RoadSample(9, "s"), ZEVResourceAnchor::NormalSample, 1);
    server->saveSample(new RoadSample(7, "s"), ZEVResourceAnchor::NormalSample, 1);
    ZEVResourceAnchor servlets(static_cast<ZEVSample::_SampleType>(9), "");
    server->markObsoleteResourceAnchors(&servlets, 2);
    EXPECT_EQ(findAnchor(*server, 9, "s")->isPendingLogicallyDeleted(), 1);
    EXPECT_EQ(findAnchor(*server, 7, "s")->isPendingLogicallyDeleted(), 0);
    ZEVResourceAnchor pool(static_cast<ZEVSample::_SampleType>(7), "s");
    server->removeObsoleteResourceAnchors(&pool, 1);  // refreshed in interval 1: stays
    EXPECT_EQ(findAnchor(*server, 7, "s")->isPendingLogicallyDeleted(), 0);
    server->removeObsoleteResourceAnchors(&pool, 3);
    EXPECT_EQ(findAnchor(*server, 7, "s")->isPendingLogicallyDeleted(), 1);
}

TEST_F(AnchorPasses, RemovalByTime) {
    const unsigned long t0 = 4000000000UL;  // past 2037 on the 1901 scale
    struct Case {
        const char* retainHistory;
        bool pending;
        unsigned interval;  // 0: no interval sample
        long long age;
        bool removed;
    } cases[] = {
        {"3600", true, 0, 3599, false}, {"3600", true, 0, 3600, true},  {"0", true, 0, 1, true},
        {"-5", true, 0, 0, true},       {"3600", false, 60, 300, false}, {"3600", false, 60, 3601, true},
        {"3600", false, 0, 100000, false}, {"10", false, 60, 119, false}, {"10", false, 60, 121, true},
        {"3600", false, 60, -50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("RetainHistory ") + c.retainHistory + " age " + std::to_string(c.age));
        startAgent(std::string("<MonitorAppServer Name=\"server1\" RetainHistory=\"") + c.retainHistory + "\"/>\n");
        auto server = makeServer("server1", Server::Running);
        server->saveSample(new RoadSample(9, "s", t0 - c.age, c.interval), ZEVResourceAnchor::NormalSample, 1);
        server->saveSample(new RoadSample(62, "other source", t0 - c.age, c.interval), ZEVResourceAnchor::NormalSample, 1);
        if (c.pending) server->markResourceAnchorsLogicallyDeleted(ZEVSample::PMIDataSource);
        clockNow = t0;
        server->removeObsoleteResourceAnchorsByTime(ZEVSample::PMIDataSource);
        EXPECT_EQ(findAnchor(*server, 9, "s") == nullptr, c.removed);
        EXPECT_NE(findAnchor(*server, 62, "other source"), nullptr);
    }
}

TEST_F(AnchorPasses, LockAnalysisAnchorsLeftByAStopGoAtTheNextSweep) {
    startAgent("<MonitorAppServer Name=\"server1\" RetainHistory=\"0\"/>\n");
    RecordingServer* server = makeServer("server1", Server::Running).release();
    ZEVAgent::getAgent()->defineNewAppServer(server);
    int lockType = typeOfSource(8);
    server->saveSample(new RoadSample(lockType, "monitor"), ZEVResourceAnchor::NormalSample, 1);
    server->setStatus(Server::Stopped);
    ASSERT_EQ(findAnchor(*server, lockType, "monitor")->isPendingLogicallyDeleted(), 1);
    ZEVAgent::getAgent()->removeObsoleteResourceAnchorsByTime(ZEVSample::LockAnalysisDataSource);
    EXPECT_EQ(findAnchor(*server, lockType, "monitor"), nullptr);
}

// How long the sweep test waits for a step that takes milliseconds: a regression fails it
// after this, instead of hanging it.
constexpr std::chrono::seconds SweepPatience(60);

// What a held anchor and its test share; it outlives both, whichever ends first.
struct Holding {
    std::promise<void> begun;
    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    std::atomic<bool> destroyed{false};
    // The destruction waited out its patience: the test never let it go, or it ran in the
    // test's own thread.
    std::atomic<bool> waitedInVain{false};
};

// An anchor whose destruction waits until the test lets it go, and says when it has begun.
class HeldAnchor : public ZEVResourceAnchor {
public:
    HeldAnchor(int type, std::shared_ptr<Holding> holding)
        : ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(type), "held"), holding(std::move(holding)) {}
    ~HeldAnchor() override {
        if (holding->destroyed.exchange(true)) return;
        holding->begun.set_value();
        if (holding->released.wait_for(SweepPatience) != std::future_status::ready) holding->waitedInVain = true;
    }

private:
    std::shared_ptr<Holding> holding;
};

// A sweep frees a stopped server's anchors without holding the server's lock or the agent
// lock: while an anchor is being destroyed, a request can read the server and a status pass
// can take the server list.
TEST_F(AnchorPasses, ASweepFreesAnchorsWithoutHoldingTheServerOrTheList) {
    startAgent("<MonitorAppServer Name=\"server2\" RetainHistory=\"0\"/>\n");
    RecordingServer* server = makeServer("server2", Server::Running).release();
    ZEVAgent::getAgent()->defineNewAppServer(server);
    server->saveSample(new RoadSample(9, "other"), ZEVResourceAnchor::NormalSample, 1);
    auto holding = std::make_shared<Holding>();
    server->lock(ZEVExclusive);
    server->getResourceAnchorTable().insert(new HeldAnchor(9, holding));
    server->release(ZEVExclusive);
    server->setStatus(Server::Stopped);
    // Once stopped, the anchors are pending deletion and RetainHistory 0 lets the sweep take them.
    std::thread sweep([] { ZEVAgent::getAgent()->removeObsoleteResourceAnchorsByTime(ZEVSample::PMIDataSource); });
    const bool begun = holding->begun.get_future().wait_for(SweepPatience) == std::future_status::ready;
    int serverLock = -1;
    int agentLock = -1;
    if (begun) {
        serverLock = server->lock(ZEVShared, ZEVNoWait);
        if (serverLock == 0) server->release(ZEVShared);
        agentLock = ZEVAgent::getAgent()->lock(ZEVExclusive, ZEVNoWait);
        if (agentLock == 0) ZEVAgent::getAgent()->release(ZEVExclusive);
    }
    // Let go in every case, so that a destruction still to come (the server's own, at the
    // latest) does not wait.
    holding->letGo.set_value();
    sweep.join();
    ASSERT_TRUE(begun) << "the sweep destroyed no held anchor within " << SweepPatience.count() << " s";
    EXPECT_FALSE(holding->waitedInVain) << "the held anchor was destroyed where the test could not let it go";
    EXPECT_EQ(serverLock, 0) << "the server lock is held while anchors are destroyed";
    EXPECT_EQ(agentLock, 0) << "the server list is held while anchors are destroyed";
    EXPECT_EQ(findAnchor(*server, 9, "other"), nullptr);
    EXPECT_EQ(findAnchor(*server, 9, "held"), nullptr);
}

// ---- the housekeeper ---------------------------------------------------------------

class HouseKeeping : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        previousInterval = ZEVHouseKeeper::setSweepInterval(1);
    }
    void TearDown() override {
        AppServerAgent::TearDown();
        ZEVHouseKeeper::setSweepInterval(previousInterval);
    }
    void startWithHouseKeeper(const std::string& servers) {
        startAgent(servers, "", "", [] { ZEVHouseKeeper::registerTask(); });
    }
    bool waitForSweeps(int count) {
        for (int i = 0; i < 500 && ZEVHouseKeeper::sweepCount() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ZEVHouseKeeper::sweepCount() >= count;
    }
    int previousInterval = 0;
};

TEST_F(HouseKeeping, SweepsAtOnceThenEveryIntervalIncludingLockAnalysis) {
    int before = ZEVHouseKeeper::sweepCount();
    startWithHouseKeeper("<MonitorAppServer Name=\"server1\" RetainHistory=\"0\"/>\n");
    ASSERT_NE(ZEVAgent::getAgent()->getHouseKeeper<ZEVHouseKeeper>(), nullptr);
    EXPECT_TRUE(waitForSweeps(before + 1));  // the first sweep, with no server: nothing to do
    RecordingServer* server = makeServer("server1", Server::Running).release();
    for (int source : {0, 1, 2, 3, 6, 7, 8})
        server->saveSample(new RoadSample(typeOfSource(source), "r"), ZEVResourceAnchor::NormalSample, 1);
    for (int source : {0, 1, 2, 3, 6, 7, 8})
        server->markResourceAnchorsLogicallyDeleted(static_cast<ZEVSample::_DataSource>(source));
    ZEVAgent::getAgent()->defineNewAppServer(server);
    int now = ZEVHouseKeeper::sweepCount();
    ASSERT_TRUE(waitForSweeps(now + 2));
    ZEVAgent::getAgent()->lock(ZEVShared);
    for (int source : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(findAnchor(*server, typeOfSource(source), "r"), nullptr) << source;
    EXPECT_NE(findAnchor(*server, typeOfSource(3), "r"), nullptr);  // log files are not swept
    ZEVAgent::getAgent()->release(ZEVShared);
}

// A sweep that retires a server's hundred thousand anchors gives what they held back to the
// system; a step that freed less than the threshold leaves the heap as it is.
TEST_F(HouseKeeping, ASweepThatFreedMuchGivesTheMemoryBack) {
    EXPECT_FALSE(ZEVFreedMemory::giveBackAfter(ZEVFreedMemory::GiveBackThreshold - 1));
    startWithHouseKeeper("<MonitorAppServer Name=\"server1\" RetainHistory=\"0\"/>\n");
    ASSERT_TRUE(waitForSweeps(ZEVHouseKeeper::sweepCount() + 1));
    RecordingServer* server = makeServer("server1", Server::Running).release();
    const std::size_t count = ZEVResourceAnchorTable::MaxAnchorsPerType;
    const std::size_t before = ZEVMemoryManager::currentAllocation();
    // A data collector's types: their budget holds a hundred thousand anchors.
    for (std::size_t i = 0; i < count; ++i)
        server->saveSample(new RoadSample(typeOfSource(1), ("r" + std::to_string(i)).c_str()),
                           ZEVResourceAnchor::NormalSample, 1);
    ASSERT_GE(ZEVMemoryManager::currentAllocation() - before, ZEVFreedMemory::GiveBackThreshold);
    server->markResourceAnchorsLogicallyDeleted(ZEVSample::ProfilerDataSource);
    const unsigned long giveBacks = ZEVFreedMemory::giveBacks();
    ZEVAgent::getAgent()->defineNewAppServer(server);
    ASSERT_TRUE(waitForSweeps(ZEVHouseKeeper::sweepCount() + 2));
    EXPECT_EQ(server->getResourceAnchorTable().tableFor(typeOfSource(1)).entries(), 0u);
    EXPECT_GT(ZEVFreedMemory::giveBacks(), giveBacks);
}

TEST_F(HouseKeeping, ShutdownEndsTheWaitAtOnce) {
    ZEVHouseKeeper::setSweepInterval(900);
    int before = ZEVHouseKeeper::sweepCount();
    startWithHouseKeeper("");
    ASSERT_TRUE(waitForSweeps(before + 1));
    auto start = std::chrono::steady_clock::now();
    ZEVAgent::getAgent()->getHouseKeeper<ZEVHouseKeeper>()->shutdown();
    // Far below the 900-second interval: the wait ended with the shutdown.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(ZEVHouseKeeper::sweepCount(), before + 1);
}

}  // namespace
