// The sample road inside one server: filing, taking (with a clock the test sets and
// recording collections), returning, history rules and abbreviated strings.
#include "AppServerTestKit.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/appserver/ZEVPollFiling.h"
#include "agent/samples/profiler/ZEVMethodSummarySample.h"
#include "agent/samples/profiler/ZEVMethodUsageSample.h"
#include "platform/rw/RWHashTableIterator.h"
#include "platform/rw/RWOrdered.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;

std::vector<std::string> handed;
unsigned collect(ZEVSampleCallbackParms*, const void* sample, const ZEVApplicationServerBase*) {
    handed.push_back(static_cast<const RoadSample*>(sample)->name);
    return 0;
}

class SampleRoad : public AppServerAgent {
protected:
    void SetUp() override {
        AppServerAgent::SetUp();
        handed.clear();
    }
    unsigned returned(Server& server, const ZEVResourceAnchor& query, ZEVResourceAnchor::_SaveSampleType type) {
        handed.clear();
        return server.returnSamples(&collect, nullptr, &query, type);
    }
};

TEST_F(SampleRoad, TwoSamplesOfOneResourceMakeOneAnchor) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    server->saveSample(new RoadSample(9, "servlet1"), ZEVResourceAnchor::NormalSample, 1);
    server->saveSample(new RoadSample(9, "servlet1"), ZEVResourceAnchor::NormalSample, 2);
    EXPECT_EQ(server->getResourceAnchorTable().entries(), 1u);
    // A sample outside the table's types, or one that names no anchor, is dropped.
    server->saveSample(new RoadSample(82, "x"), ZEVResourceAnchor::NormalSample, 1);
    server->saveSample(new RoadSample(9, "x", 0, 0, false), ZEVResourceAnchor::NormalSample, 1);
    EXPECT_EQ(server->getResourceAnchorTable().entries(), 1u);
    EXPECT_EQ(RoadSample::liveCount(), 1);
}

// A collector that reports new method names every poll: the server's methods and the samples
// it holds stop at the bound, each dropped sample is counted and every poll that dropped some
// says so once; the methods it holds keep filing. (What that holds in bytes is measured by the
// filing benchmark.)
TEST_F(SampleRoad, NewResourcesPastTheBoundAreDroppedCountedAndReportedOncePerPoll) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    const std::size_t bound = ZEVResourceAnchorTable::MaxAnchorsPerType;
    const int method = 11;
    int named = 0;
    // A poll of `fresh` new method names and the held ones given, filed together.
    auto poll = [&](std::size_t fresh, std::vector<int> held, unsigned long time) {
        std::vector<ZEVSample*> samples;
        for (int i : held) samples.push_back(new RoadSample(method, ("method-" + std::to_string(i)).c_str(), time));
        for (std::size_t i = 0; i < fresh; ++i)
            samples.push_back(new RoadSample(method, ("method-" + std::to_string(named++)).c_str(), time));
        server->saveSamples(samples.data(), samples.size(), static_cast<unsigned>(time));
        server->finishPoll(ZEVResourceAnchorTable::CollectorBudget);
    };
    poll(bound, {}, 1);
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    EXPECT_EQ(anchors.tableFor(method).entries(), bound);
    for (unsigned long time = 2; time <= 3; ++time) {
        SCOPED_TRACE(time);
        TAV6_Capture capture;
        poll(1000, {7, 4711}, time);
        EXPECT_EQ(anchors.tableFor(method).entries(), bound);
        EXPECT_EQ(RoadSample::liveCount(), static_cast<int>(bound));
        EXPECT_EQ(anchors.refusedAtBound(method), 1000 * (time - 1));
        EXPECT_EQ(capture.count("Server server1: 1000 samples of new"), 1u);
        for (int i : {7, 4711}) {
            ZEVResourceAnchor probe(static_cast<ZEVSample::_SampleType>(method), ("method-" + std::to_string(i)).c_str());
            auto* anchor = static_cast<ZEVResourceAnchor*>(anchors.find(&probe));
            ASSERT_NE(anchor, nullptr);
            ASSERT_NE(anchor->getLastSample(), nullptr);
            EXPECT_EQ(anchor->getLastSample()->getNumericData(ZEVSample::SampleTimeKey), static_cast<long long>(time));
        }
    }
}

// Charges the server's data-collector budget all but `room` bytes through one anchor (of a
// workload type, which the tests' marking passes leave alone) that stands for what the
// collector filed before, so that a test reaches the budget with few samples.
void fillCollectorBudget(Server& server, std::size_t room) {
    using Table = ZEVResourceAnchorTable;
    Table& anchors = server.getResourceAnchorTable();
    const std::size_t used = anchors.retainedBytes(Table::CollectorBudget) + Table::AnchorOverheadBytes +
                             std::string_view("filled before").size();
    ASSERT_GE(Table::MaxCollectorBytes, used + room);
    server.lock(ZEVExclusive);
    auto* filler = new ZEVResourceAnchor(static_cast<ZEVSample::_SampleType>(31), "filled before");
    EXPECT_NE(anchors.insert(filler, Table::MaxCollectorBytes - used - room), nullptr);
    server.release(ZEVExclusive);
}

const char* const HistoryOfAll = "<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\"/>\n";

// A collector that names new methods of 4 000 bytes in every poll: the server's resources stop
// at its budget, each dropped sample is counted and the poll says so once, and the method it
// keeps reporting keeps filing. No request takes a method's history: once a poll has passed
// them by, the churned names give way at the end of a poll that refused new ones, and a method
// never seen before is filed.
TEST_F(SampleRoad, GeneratedNamesStopAtTheServersBudgetAndGiveWayToARealMethod) {
    startAgent(HistoryOfAll);
    auto server = makeServer("server1", Server::Running);
    const int method = 11;
    const std::string padding(4000, 'g');
    const std::size_t charge = ZEVResourceAnchorTable::AnchorOverheadBytes + padding.size() + 3;
    const std::size_t fresh = 200;
    int named = 100;
    auto poll = [&](std::size_t count, const std::vector<std::string>& held, unsigned long time) {
        std::vector<ZEVSample*> samples;
        for (const std::string& name : held) samples.push_back(new RoadSample(method, name.c_str(), time));
        for (std::size_t i = 0; i < count; ++i)
            samples.push_back(new RoadSample(method, (padding + std::to_string(named++)).c_str(), time));
        server->saveSamples(samples.data(), samples.size(), static_cast<unsigned>(time));
        server->removeObsoleteResourceAnchors(ZEVSample::ProfilerDataSource, static_cast<unsigned>(time));
        server->finishPoll(ZEVResourceAnchorTable::CollectorBudget);
    };
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    auto filedAt = [&](const std::string& name) {
        ZEVResourceAnchor probe(static_cast<ZEVSample::_SampleType>(method), name.c_str());
        auto* anchor = static_cast<ZEVResourceAnchor*>(anchors.find(&probe));
        const ZEVSample* last = anchor ? anchor->getLastSample() : nullptr;
        return last ? last->getNumericData(ZEVSample::SampleTimeKey) : -1;
    };
    fillCollectorBudget(*server, 100 * charge);
    for (unsigned long time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        TAV6_Capture capture;
        poll(fresh, {"com.acme.Steady"}, time);
        EXPECT_GT(anchors.refusedOverBudget(method), 0u);
        EXPECT_LE(anchors.retainedBytes(ZEVResourceAnchorTable::CollectorBudget),
                  ZEVResourceAnchorTable::MaxCollectorBytes);
        EXPECT_EQ(capture.count("resources hold at most"), 1u);
        EXPECT_EQ(filedAt("com.acme.Steady"), static_cast<long long>(time));
    }
    // The first poll's names, passed by in the second, gave way at its end.
    EXPECT_GT(anchors.gaveWay(), 0u);
    EXPECT_EQ(anchors.refusedOverBudget(method) + anchors.gaveWay(), 2 * fresh);
    EXPECT_EQ(anchors.tableFor(method).entries(), 1u);
    const std::string late = padding + "com.acme.Late";
    poll(0, {"com.acme.Steady", late}, 3);
    EXPECT_EQ(filedAt(late), 3);
    EXPECT_EQ(filedAt("com.acme.Steady"), 3);
    EXPECT_EQ(filedAt(padding + "100"), -1);
}

// A poll that finds the budget spent files its samples of known resources as they are: a
// resource that missed the last poll and comes late in this one keeps its anchor with the
// history its intervals summed so far, and one that ended keeps the row the next historical
// request hands out. Nothing is removed for the new resource that came first.
TEST_F(SampleRoad, APollPastTheBudgetKeepsTheHistoryOfResourcesThatMissedTheLastPoll) {
    startAgent(HistoryOfAll);
    auto server = makeServer("server1", Server::Running);
    const int thread = 10;
    const unsigned interval = 60;
    auto poll = [&](std::vector<std::string> names, unsigned long time) {
        std::vector<ZEVSample*> samples;
        for (const std::string& name : names)
            samples.push_back(new RoadSample(thread, name.c_str(), time, interval));
        server->saveSamples(samples.data(), samples.size(), static_cast<unsigned>(time));
        server->removeObsoleteResourceAnchors(ZEVSample::ProfilerDataSource, static_cast<unsigned>(time));
        server->finishPoll(ZEVResourceAnchorTable::CollectorBudget);
    };
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    // The seconds the history of a thread covers (0: it has none).
    auto historyCovers = [&](const char* name) {
        ZEVResourceAnchor probe(static_cast<ZEVSample::_SampleType>(thread), name);
        auto* anchor = static_cast<ZEVResourceAnchor*>(anchors.find(&probe));
        const ZEVSample* history = anchor ? anchor->getLastHistoricalSample() : nullptr;
        return history ? history->getInterval() : 0;
    };
    // The operator's history collection takes the threads' history.
    ZEVResourceAnchor threads(static_cast<ZEVSample::_SampleType>(thread), "");
    returned(*server, threads, ZEVResourceAnchor::HistoricalSample);
    poll({"returning", "ended"}, 1);
    fillCollectorBudget(*server, 0);
    poll({}, 2);
    poll({"new", "returning"}, 3);
    EXPECT_EQ(anchors.refusedOverBudget(thread), 1u);
    EXPECT_EQ(historyCovers("returning"), 2 * interval);
    EXPECT_EQ(returned(*server, threads, ZEVResourceAnchor::HistoricalSample), 0u);
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(handed, (std::vector<std::string>{"ended", "returning"}));
    EXPECT_EQ(anchors.gaveWay(), 0u);
}

// A PMI collection ends on a thread of its own, and may end between two batches of a collector's
// poll: its boundary makes room only in its own budget. A thread that missed the last poll and
// comes back in the poll's second batch, after a new one was refused in its first, keeps its
// anchor and the history of both its intervals, where room made in the collector's budget at the
// PMI's boundary would have removed it and filed it afresh. At the poll's own end the thread that
// ended gives way.
TEST_F(SampleRoad, APMICollectionEndingInsideACollectorsPollMakesNoRoomInTheCollectorsBudget) {
    startAgent(HistoryOfAll);
    auto server = makeServer("server1", Server::Running);
    const int thread = 10;
    const unsigned interval = 60;
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    auto batch = [&](std::vector<std::string> names, unsigned long time) {
        RWOrdered received;
        for (const std::string& name : names) received.insert(new RoadSample(thread, name.c_str(), time, interval));
        return received;
    };
    auto endOf = [&](unsigned long time) {
        server->removeObsoleteResourceAnchors(ZEVSample::ProfilerDataSource, static_cast<unsigned>(time));
        server->finishPoll(ZEVResourceAnchorTable::CollectorBudget);
    };
    auto historyCovers = [&](const char* name) {
        ZEVResourceAnchor probe(static_cast<ZEVSample::_SampleType>(thread), name);
        auto* anchor = static_cast<ZEVResourceAnchor*>(anchors.find(&probe));
        const ZEVSample* history = anchor ? anchor->getLastHistoricalSample() : nullptr;
        return history ? history->getInterval() : 0;
    };
    for (unsigned long time = 1; time <= 2; ++time) {
        RWOrdered received = batch(time == 1 ? std::vector<std::string>{"returning", "ended"} : std::vector<std::string>{}, time);
        ZEVPollFiling(*server, static_cast<unsigned>(time)).finish(received);
        endOf(time);
    }
    fillCollectorBudget(*server, 0);
    {
        ZEVPollFiling filing(*server, 3);
        RWOrdered first = batch({"new"}, 3);
        filing.held(first, ZEVPollFiling::MaxHeldBytes);
        EXPECT_EQ(anchors.refusedOverBudget(thread), 1u);
        std::thread([&] { server->finishPoll(ZEVResourceAnchorTable::OtherSourcesBudget); }).join();
        EXPECT_EQ(anchors.gaveWay(), 0u);
        RWOrdered second = batch({"returning"}, 3);
        filing.finish(second);
        endOf(3);
    }
    EXPECT_EQ(historyCovers("returning"), 2 * interval);
    EXPECT_EQ(anchors.gaveWay(), 1u);
    EXPECT_EQ(historyCovers("ended"), 0u);
}

// The data collector's names never keep the server's PMI resources out: with the collector's
// budget spent, a new servlet (9), thread pool (73) or connection pool (7) is filed, and a new
// method (11) is not.
TEST_F(SampleRoad, PMIResourcesFileWhileTheCollectorsTypesArePastTheirBudget) {
    startAgent(HistoryOfAll);
    auto server = makeServer("server1", Server::Running);
    fillCollectorBudget(*server, 0);
    for (int type : {9, 73, 7, 11})
        server->saveSample(new RoadSample(type, "new resource", 1), ZEVResourceAnchor::NormalSample, 1);
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    for (int type : {9, 73, 7}) {
        ZEVResourceAnchor probe(static_cast<ZEVSample::_SampleType>(type), "new resource");
        EXPECT_NE(anchors.find(&probe), nullptr) << type;
        EXPECT_EQ(anchors.refusedOverBudget(type), 0u) << type;
    }
    EXPECT_EQ(anchors.refusedOverBudget(11), 1u);
}

// A method sample on thread 2 whose class, method and signature are `bytes` long, each
// naming method `tag`.
ZEVSample* methodOfLength(unsigned tag, std::size_t bytes) {
    std::string texts[3];
    for (std::string& text : texts) {
        text = "com.acme.app.m" + std::to_string(tag) + ".";
        text.resize(bytes, 'x');
    }
    ZEVSample* sample = ZEVMethodUsageSample::createWithTextRoom(3 * (bytes + 1));
    sample->saveNumericData(4, 4711);
    sample->saveNumericData(2, 2);
    sample->saveStringData(10, texts[0].c_str());
    sample->saveStringData(11, texts[1].c_str());
    sample->saveStringData(320, texts[2].c_str());
    return sample;
}

// The charges of the filed anchors of a type, in all.
std::size_t chargesOf(ZEVResourceAnchorTable& anchors, int type) {
    std::size_t total = 0;
    RWHashTableIterator next(anchors.tableFor(type));
    while (RWCollectable* item = next()) total += static_cast<ZEVResourceAnchor*>(item)->getRetainedCharge();
    return total;
}

// A large application: three polls of 20 000 methods never seen before, class, method and
// signature of 200 bytes each, with history kept. Every method and its summary is filed, and
// nothing is refused.
TEST_F(SampleRoad, ALargeApplicationsMethodsAndTheirSummariesAreAllFiled) {
    startAgent(HistoryOfAll);
    auto server = makeServer("server1", Server::Running);
    constexpr unsigned PollSize = 20000;
    constexpr int Polls = 3;
    unsigned named = 0;
    for (unsigned poll = 1; poll <= Polls; ++poll) {
        // Filed as a poll files what it received, summaries and all.
        RWOrdered received;
        for (unsigned i = 0; i < PollSize; ++i) received.insert(methodOfLength(++named, 200));
        ZEVPollFiling(*server, poll).finish(received);
        server->finishPoll(ZEVResourceAnchorTable::CollectorBudget);
    }
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    for (int type : {11, 37}) {
        EXPECT_EQ(anchors.tableFor(type).entries(), PollSize * Polls) << type;
        EXPECT_EQ(anchors.refusedOverBudget(type) + anchors.refusedAtBound(type), 0u) << type;
    }
}

// A poll's method summaries are filed with their methods, each taking its room in the budget
// as it is filed: while the poll goes on, a new method's summary is filed already and charged
// as its method is, so a filing of the same budget between the poll's batches and its end
// cannot take their room; the budget is always the sum of the filed anchors' charges. A poll
// that fails keeps the summaries of what it filed.
TEST_F(SampleRoad, APollsSummariesAreFiledWithTheirMethodsAndTakeTheirRoomAsTheyAre) {
    startAgent(HistoryOfAll);
    auto server = makeServer("server1", Server::Running);
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    const auto collector = ZEVResourceAnchorTable::CollectorBudget;
    constexpr unsigned PollSize = 100;
    unsigned named = 0;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a poll that fails" : "a poll that ends");
        const std::size_t methodsBefore = chargesOf(anchors, 11);
        const std::size_t summariesBefore = anchors.tableFor(37).entries();
        const std::size_t before = anchors.retainedBytes(collector);
        {
            ZEVPollFiling filing(*server, fails ? 2 : 1);
            RWOrdered received;
            for (unsigned i = 0; i < PollSize; ++i) received.insert(methodOfLength(++named, 200));
            // A full batch: filed while the poll goes on.
            filing.held(received, ZEVPollFiling::MaxHeldBytes);
            ASSERT_TRUE(received.isEmpty());
            EXPECT_EQ(anchors.tableFor(37).entries(), summariesBefore + PollSize);
            // Each new summary is charged as much as its method: same texts, same copies.
            const std::size_t methods = chargesOf(anchors, 11) - methodsBefore;
            EXPECT_EQ(anchors.retainedBytes(collector) - before, 2 * methods);
            // Another filing of the budget, now with exactly no room left, is refused: the
            // summaries' room is theirs.
            fillCollectorBudget(*server, 0);
            const unsigned long long refused = anchors.refusedOverBudget(11);
            server->saveSample(methodOfLength(++named, 200), ZEVResourceAnchor::NormalSample, 1);
            EXPECT_EQ(anchors.refusedOverBudget(11), refused + 1);
            if (!fails) filing.finish(received);
        }
        EXPECT_EQ(anchors.tableFor(37).entries(), summariesBefore + PollSize);
        EXPECT_EQ(anchors.refusedOverBudget(37), 0u);
        // The budget without the fillers is what the methods and summaries are charged.
        std::size_t fillers = 0;
        RWHashTableIterator next(anchors.tableFor(31));
        while (RWCollectable* item = next()) fillers += static_cast<ZEVResourceAnchor*>(item)->getRetainedCharge();
        EXPECT_EQ(anchors.retainedBytes(collector) - fillers, chargesOf(anchors, 11) + chargesOf(anchors, 37));
        // Room for the next round.
        server->lock(ZEVExclusive);
        const ZEVResourceAnchor filler(static_cast<ZEVSample::_SampleType>(31), "filled before");
        anchors.removeAndDestroy(&filler);
        server->release(ZEVExclusive);
    }
}

// A collector whose every poll names new methods, more than the budget holds: each poll that
// finds room files as many methods, with their summaries, as the first did. The methods a poll
// passed by give way at its end, and so do their summaries, which that poll did not bring
// either; summaries kept past their methods would leave each later poll half the room of the
// one before, until the server showed no method at all.
TEST_F(SampleRoad, AChurningCollectorsPollsKeepFilingAsManyMethodsAsTheBudgetHolds) {
    startAgent(HistoryOfAll);
    auto server = makeServer("server1", Server::Running);
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    constexpr unsigned PerPoll = 64;
    constexpr std::size_t NameBytes = 400;
    // Room for about 24 methods with their summaries.
    fillCollectorBudget(*server, 48 * (ZEVResourceAnchorTable::AnchorOverheadBytes + 9 * NameBytes));
    unsigned named = 0;
    std::vector<std::size_t> filedBy;
    for (unsigned poll = 1; poll <= 9; ++poll) {
        RWOrdered received;
        for (unsigned i = 0; i < PerPoll; ++i) received.insert(methodOfLength(++named, NameBytes));
        ZEVPollFiling(*server, poll).finish(received);
        // What this poll filed is what the server shows of it.
        std::size_t current = 0;
        RWHashTableIterator next(anchors.tableFor(11));
        while (RWCollectable* item = next())
            if (static_cast<ZEVResourceAnchor*>(item)->getLastSample() &&
                static_cast<ZEVResourceAnchor*>(item)->isObsolete(poll) == 0)
                ++current;
        if (current != 0) filedBy.push_back(current);
        server->removeObsoleteResourceAnchors(ZEVSample::ProfilerDataSource, poll);
        server->finishPoll(ZEVResourceAnchorTable::CollectorBudget);
    }
    ASSERT_GE(filedBy.size(), 4u);
    EXPECT_GT(filedBy.front(), 10u);
    for (std::size_t filed : filedBy) EXPECT_GE(filed + 1, filedBy.front()) << ::testing::PrintToString(filedBy);
}

// A summary is the sum of its method's samples of one poll over every thread: filed as each
// thread's sample is filed, it ends as the poll's whole sum, whatever batches the threads came
// in, and the next poll's sum replaces it.
TEST_F(SampleRoad, AMethodsSummaryOfAPollSumsItsThreadsAcrossBatches) {
    startAgent(HistoryOfAll);
    auto server = makeServer("server1", Server::Running);
    ZEVResourceAnchorTable& anchors = server->getResourceAnchorTable();
    const int CallsKey = 304;
    auto onThread = [](long long thread, long long calls) {
        ZEVSample* sample = methodOfLength(1, 40);
        sample->saveNumericData(2, thread);
        sample->saveNumericData(CallsKey, calls);
        return sample;
    };
    auto summaryCalls = [&] {
        std::unique_ptr<ZEVSample> usage(onThread(1, 0));
        std::unique_ptr<ZEVSample> probe(ZEVMethodSummarySample::summaryOf(*static_cast<ZEVMethodUsageSample*>(usage.get())));
        std::unique_ptr<RWCollectable> key(probe->getResourceAnchor());
        auto* anchor = static_cast<ZEVResourceAnchor*>(anchors.find(key.get()));
        return anchor && anchor->getLastSample() ? anchor->getLastSample()->getTotalCount(CallsKey) : -1;
    };
    for (unsigned poll = 1; poll <= 2; ++poll) {
        SCOPED_TRACE(poll);
        ZEVPollFiling filing(*server, poll);
        RWOrdered received;
        received.insert(onThread(1, 10 * poll));
        received.insert(onThread(2, 20 * poll));
        filing.held(received, ZEVPollFiling::MaxHeldBytes);
        received.insert(onThread(3, 30 * poll));
        filing.finish(received);
        EXPECT_EQ(summaryCalls(), static_cast<long long>(60 * poll));
    }
    EXPECT_EQ(anchors.tableFor(37).entries(), 1u);
}
// A server that notes the type of every sample saveSample is asked to file.
class NotingServer : public RecordingServer {
public:
    NotingServer() : RecordingServer("server1", Running, MonitoredServerType) {}
    void saveSample(ZEVSample* sample, ZEVResourceAnchor::_SaveSampleType type, unsigned intervalId) override {
        noted.push_back(sample ? static_cast<int>(sample->getSampleType()) : -1);
        RecordingServer::saveSample(sample, type, intervalId);
    }
    std::vector<int> noted;
};

// What a server holds after filing: each anchor in walk order with the marks (sample times)
// of its latest and historical samples.
std::vector<std::string> holdings(Server& server) {
    std::vector<std::string> held;
    ZEVResourceAnchorTableIterator next(server.getResourceAnchorTable());
    while (RWCollectable* item = next()) {
        auto* anchor = static_cast<ZEVResourceAnchor*>(item);
        const ZEVSample* last = anchor->getLastSample();
        const ZEVSample* history = anchor->getLastHistoricalSample();
        held.push_back(std::to_string(anchor->getSampleType()) + "/" + anchor->getResourceName() + " last " +
                       (last ? std::to_string(last->getNumericData(ZEVSample::SampleTimeKey)) : "-") + " history " +
                       (history ? std::to_string(history->getNumericData(ZEVSample::SampleTimeKey)) : "-"));
    }
    return held;
}

// A poll's samples filed together leave the server as filing them one by one does, across
// groups: a resource repeated within a group (its anchor made by the first) and across
// groups, the server's own type (handed to saveSample, which a server may file under
// itself), samples naming no anchor or outside the table's types, and null entries.
TEST_F(SampleRoad, APollFiledTogetherLeavesWhatFilingOneByOneLeaves) {
    startAgent("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\"/>\n");
    struct Entry {
        int type;
        const char* name;
        unsigned interval;  // seconds; 0 for a cumulative sample
        bool namesAnchor;
    };
    std::vector<Entry> poll;
    for (int i = 0; i < 40; ++i) poll.push_back({9, nullptr, static_cast<unsigned>(i % 3 == 0 ? 60 : 0), true});
    const std::vector<std::pair<std::size_t, Entry>> inserted = {
        {3, {9, "s1", 0, true}},     {5, {9, "s1", 0, true}},     {6, {1, "own", 0, true}},
        {9, {10, "t1", 60, true}},   {11, {0, nullptr, 0, true}}, {17, {9, "lost", 0, false}},
        {20, {82, "x", 0, true}},    {24, {9, "s4", 60, true}},   {33, {10, "t1", 60, true}},
        {41, {1, "own", 0, true}}};
    for (const auto& at : inserted) poll.insert(poll.begin() + static_cast<std::ptrdiff_t>(at.first), at.second);

    // Marks the n-th sample by its time, so the holdings tell which sample each anchor kept.
    auto make = [&](unsigned cycle) {
        std::vector<ZEVSample*> samples;
        for (std::size_t n = 0; n < poll.size(); ++n) {
            const Entry& e = poll[n];
            if (e.type == 0) {
                samples.push_back(nullptr);
                continue;
            }
            const std::string name = e.name ? e.name : "s" + std::to_string(n % 17);
            samples.push_back(new RoadSample(e.type, name.c_str(), 1000 * cycle + n, e.interval, e.namesAnchor));
        }
        return samples;
    };
    NotingServer alone;
    alone.init();
    NotingServer together;
    together.init();
    for (unsigned cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const int before = RoadSample::liveCount();
        for (ZEVSample* sample : make(cycle))
            if (sample) alone.saveSample(sample, ZEVResourceAnchor::NormalSample, cycle);
        const int keptAlone = RoadSample::liveCount() - before;
        std::vector<ZEVSample*> samples = make(cycle);
        alone.noted.clear();
        together.noted.clear();
        together.saveSamples(samples.data(), samples.size(), cycle);
        EXPECT_EQ(RoadSample::liveCount() - before - keptAlone, keptAlone);
        EXPECT_EQ(holdings(together), holdings(alone));
        EXPECT_EQ(together.noted, (std::vector<int>{1, 9, 82, 1}));
    }
}

// A collection spares the same query MinimumSamplingInterval seconds of the steady clock:
// with 30, asked at 0, 20 and exactly 30 it collects once, at 31 again. A step of the time of
// day, back within or beyond the collection's age or forward, makes it neither shorter nor
// longer.
TEST_F(SampleRoad, CachedRequestsSpareCollectionsWithinTheInterval) {
    startAgent("<MonitorAppServer Name=\"server1\" MinimumSamplingInterval=\"30\"/>\n");
    struct Moment {
        unsigned long elapsed;  // seconds on the steady clock since the first request
        long step;              // how far the time of day is off by then
        int collections;        // collections made once the query is asked
    };
    struct Case {
        const char* name;
        std::vector<Moment> moments;
    } cases[] = {
        {"in step", {{0, 0, 1}, {20, 0, 1}, {30, 0, 1}, {31, 0, 2}, {40, 0, 2}}},
        {"stepped back within the age", {{0, 0, 1}, {25, -10, 1}, {30, -10, 1}, {31, -10, 2}}},
        {"stepped back beyond the age", {{0, 0, 1}, {5, -100, 1}, {30, -100, 1}, {31, -100, 2}}},
        {"stepped forward", {{0, 0, 1}, {5, 100, 1}, {30, 100, 1}, {31, 100, 2}}},
    };
    ZEVResourceAnchor query(static_cast<ZEVSample::_SampleType>(9), "servlet1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = makeServer("server1", Server::Running);
        for (const Moment& m : c.moments) {
            SCOPED_TRACE(m.elapsed);
            steadyClockNow = 5000 + m.elapsed;
            clockNow = static_cast<unsigned long>(1000000L + static_cast<long>(m.elapsed) + m.step);
            EXPECT_EQ(server->takeSample(&query), 0u);
            EXPECT_EQ(server->pmiCollections, m.collections);
            EXPECT_EQ(server->cachedSampleRequestCount(), 1u);
        }
        // A query the cached one does not answer collects.
        ZEVResourceAnchor other(static_cast<ZEVSample::_SampleType>(9), "servlet2");
        EXPECT_EQ(server->takeSample(&other), 0u);
        EXPECT_EQ(server->pmiCollections, c.moments.back().collections + 1);
    }
}

TEST_F(SampleRoad, TakingFollowsStatusExclusionAndDataSource) {
    startAgent("<MonitorAppServer Name=\"server1\" MinimumSamplingInterval=\"0\"/>\n"
               "<MonitorAppServer Name=\"server2\" Exclude=\"Yes\"/>\n");
    {
        auto server = makeServer("server1", Server::Running);
        ZEVResourceAnchor query(static_cast<ZEVSample::_SampleType>(9), "s");
        EXPECT_EQ(server->takeSample(&query), 0u);
        EXPECT_EQ(server->cachedSampleRequestCount(), 0u);  // interval 0 caches nothing
        for (int source : {1, 2, 6, 7, 8}) {
            ZEVResourceAnchor profilerQuery(static_cast<ZEVSample::_SampleType>(typeOfSource(source)), "");
            EXPECT_EQ(server->takeSample(&profilerQuery), 0u);
        }
        EXPECT_EQ(server->pmiCollections, 1);
        EXPECT_EQ(server->profilerCollections, 5);
        server->setStatus(Server::Stopped);
        EXPECT_EQ(server->takeSample(&query), 0u);
        EXPECT_EQ(server->pmiCollections, 1);
    }
    auto excluded = makeServer("server2", Server::Running);
    ZEVResourceAnchor query(static_cast<ZEVSample::_SampleType>(9), "s");
    EXPECT_EQ(excluded->takeSample(&query), 35u);
    EXPECT_EQ(excluded->returnSamples(&collect, nullptr, &query, ZEVResourceAnchor::NormalSample), 35u);
    EXPECT_EQ(excluded->pmiCollections, 0);
}

TEST_F(SampleRoad, ReturningCurrentAndHistoricalSamples) {
    startAgent("<MonitorAppServer Name=\"server1\" CollectHistorical=\"ALL\"/>\n");
    auto server = makeServer("server1", Server::Running);
    server->saveSample(new RoadSample(9, "a"), ZEVResourceAnchor::NormalSample, 1);
    server->saveSample(new RoadSample(9, "b"), ZEVResourceAnchor::NormalSample, 1);
    server->saveSample(new RoadSample(9, "b"), ZEVResourceAnchor::HistoricalSample, 1);
    ZEVResourceAnchor all(static_cast<ZEVSample::_SampleType>(9), "");
    ZEVResourceAnchor b(static_cast<ZEVSample::_SampleType>(9), "b");
    EXPECT_EQ(returned(*server, all, ZEVResourceAnchor::NormalSample), 0u);
    EXPECT_EQ(handed.size(), 2u);
    EXPECT_EQ(returned(*server, b, ZEVResourceAnchor::NormalSample), 0u);
    EXPECT_EQ(handed, std::vector<std::string>{"b"});
    server->setStatus(Server::Stopped);
    EXPECT_EQ(returned(*server, all, ZEVResourceAnchor::NormalSample), 41u);
    EXPECT_EQ(returned(*server, b, ZEVResourceAnchor::HistoricalSample), 0u);
    EXPECT_EQ(handed, std::vector<std::string>{"b"});
    // "b" handed its history over and is now logically deleted; "a" is only pending.
    EXPECT_EQ(returned(*server, b, ZEVResourceAnchor::HistoricalSample), 9u);
}

TEST_F(SampleRoad, HistoryRulesFollowTheConfiguredSources) {
    struct Case {
        const char* history;
        int source;
        int collected;
    } cases[] = {{"WA", 0, 0}, {"WA", 2, 1}, {"LOG", 1, 1}, {"LOG", 0, 0}, {"LOG", 3, 1},
                 {"NONE", 1, 0}, {"NONE", 0, 0}, {"HEAP", 7, 1}, {"ALL", 8, 1}, {"PMI", 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.history) + " source " + std::to_string(c.source));
        startAgent(std::string("<MonitorAppServer Name=\"server1\" CollectHistorical=\"") + c.history + "\"/>\n");
        auto server = makeServer("server1", Server::Running);
        EXPECT_EQ(server->collectingHistoricalDataForSampleType(
                      static_cast<ZEVSample::_SampleType>(typeOfSource(c.source))),
                  c.collected);
    }
    startAgent("<MonitorAppServer Name=\"server1\" CollectHistorical=\"HEAP\"/>\n");
    auto server = makeServer("server1", Server::Running);
    EXPECT_EQ(server->collectingHistoricalDataForSampleType(static_cast<ZEVSample::_SampleType>(56)), 1);
}

TEST_F(SampleRoad, AHistoryRequestOfATypeNotKeptGives149AndOneMessage) {
    startAgent("<MonitorAppServer Name=\"server1\" CollectHistorical=\"WA\"/>\n");
    auto server = makeServer("server1", Server::Running);
    ZEVResourceAnchor query(static_cast<ZEVSample::_SampleType>(9), "");
    TAV6_Capture capture;
    EXPECT_EQ(returned(*server, query, ZEVResourceAnchor::HistoricalSample), 149u);
    EXPECT_EQ(returned(*server, query, ZEVResourceAnchor::HistoricalSample), 149u);
    EXPECT_EQ(capture.count("ZEV0099W"), 1u);
}

TEST_F(SampleRoad, OnlyALogicallyDeletedAnchorGives9) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    server->saveSample(new RoadSample(9, "gone"), ZEVResourceAnchor::NormalSample, 1);
    server->lock(ZEVExclusive);
    ZEVResourceAnchorTableIterator walk(server->getResourceAnchorTable());
    auto* anchor = static_cast<ZEVResourceAnchor*>(walk());
    anchor->setLogicallyDeleted();
    anchor->resetHistoricalSample();  // a pending anchor without history becomes deleted
    server->release(ZEVExclusive);
    ASSERT_EQ(anchor->isLogicallyDeleted(), 1);
    ZEVResourceAnchor gone(static_cast<ZEVSample::_SampleType>(9), "gone");
    ZEVResourceAnchor all(static_cast<ZEVSample::_SampleType>(9), "");
    EXPECT_EQ(returned(*server, gone, ZEVResourceAnchor::NormalSample), 9u);
    EXPECT_EQ(returned(*server, all, ZEVResourceAnchor::NormalSample), 9u);
}

TEST_F(SampleRoad, CollectorEnabledAndOnDemandTypes) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    // Profiler types answer 0 even while the profiler collects.
    ASSERT_EQ(server->collectingProfilerData(), 1);
    EXPECT_EQ(server->isCollectorEnabled(static_cast<ZEVSample::_SampleType>(typeOfSource(1))), 0);
    struct Case {
        int type;
        int onDemandOnly;
    } cases[] = {{13, 1}, {58, 1}, {61, 1}, {15, 1}, {16, 1}, {37, 1}, {9, 0}, {10, 0}, {56, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(server->collectOnDemandOnly(static_cast<ZEVSample::_SampleType>(c.type)), c.onDemandOnly) << c.type;
    EXPECT_EQ(Server::isObtainedFromProfiler(static_cast<ZEVSample::_SampleType>(9)), 0);
    EXPECT_EQ(server->runningBackgroundCollection(static_cast<ZEVSample::_SampleType>(13)), 0);
}

TEST_F(SampleRoad, AbbreviatedStringsAreExpanded) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{"#12", "com.acme.Shop"}, {"##x", "#x"}, {"#", "#"}, {"#99", "#99"}, {"plain", "plain"}};
    RoadSample sample(10, "t");
    int key = 300;
    for (const Case& c : cases) sample.saveStringData(key++, c.value);
    server->convertAbbreviatedStringsInSample(sample);
    key = 300;
    for (const Case& c : cases) EXPECT_EQ(std::string(sample.getStringData(key++).data()), c.expected) << c.value;
}

// A received sample keeps its texts in its own block; converting its abbreviations copies only
// the texts it changes, so a text that stays as it came is held once, where it was received.
TEST_F(SampleRoad, ConvertingAbbreviationsCopiesOnlyTheTextsItChanges) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    const std::string className(4000, 'c');
    const std::string methodName = "run";
    const std::string signature = "##(I)V";
    std::unique_ptr<ZEVSample> sample(ZEVMethodUsageSample::createWithTextRoom(
        className.size() + methodName.size() + signature.size() + 3));
    ASSERT_NE(sample, nullptr);
    sample->saveStringData(10, className.c_str());
    sample->saveStringData(11, methodName.c_str());
    sample->saveStringData(320, signature.c_str());
    auto stored = [&](int key) {
        std::string_view text;
        EXPECT_TRUE(sample->storedStringData(key, text));
        return text;
    };
    const char* const received = stored(10).data();
    server->convertAbbreviatedStringsInSample(*sample);
    EXPECT_EQ(stored(10).data(), received);
    EXPECT_EQ(stored(10), className);
    EXPECT_EQ(stored(11), methodName);
    EXPECT_EQ(stored(320), "#(I)V");
}

TEST_F(SampleRoad, ARaisingCallbackLeavesNoServerLockHeld) {
    startAgent("");
    auto server = makeServer("server1", Server::Running);
    server->saveSample(new RoadSample(9, "a"), ZEVResourceAnchor::NormalSample, 1);
    ZEVResourceAnchor all(static_cast<ZEVSample::_SampleType>(9), "");
    bool completed = ZEVProtect("ZEVTASRV", "raisingCallback", [&] {
        server->returnSamples([](ZEVSampleCallbackParms*, const void*, const ZEVApplicationServerBase*) -> unsigned {
            throw std::runtime_error("callback failed");
        }, nullptr, &all, ZEVResourceAnchor::NormalSample);
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(server->lock(ZEVExclusive, ZEVNoWait), 0);
    server->release(ZEVExclusive);
}

}  // namespace
