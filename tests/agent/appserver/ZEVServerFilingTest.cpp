// The server's own samples inside a whole agent: the roll-up of containers, transactions,
// connection pools and web applications in both WebSphere modes, filing and handing out
// the server sample, the events of its log file through the real log-file collector, and
// collector messages as product events.
#include "AppServerTestKit.h"
#include "FakePMICollector.h"

#include "agent/anchors/ZEVAppServerAnchor.h"
#include "agent/anchors/ZEVContainerAnchor.h"
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/events/ZEVLogEventSample.h"
#include "agent/events/ZEVLogFile.h"
#include "agent/events/ZEVLogFileCollector.h"
#include "agent/runtime/ZEVProductEventSample.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/samples/workload/ZEVMessageSample.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
std::string collectorVersion;

// Ignores its argument and always builds the collector with 1, so the log-file tests need not wait
// on a long scan interval.
ZEVAsynchronousTask* quickLogFileCollector(int) { return new ZEVLogFileCollector(1); }

// installCollectors is passed as a plain function pointer, so the version chosen by start reaches
// the fake PMI collector only through the global collectorVersion.
void installCollectors() {
    FakePMICollector::install(collectorVersion.c_str());
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::LogFileCollector, &quickLogFileCollector);
}

// What a table callback was handed: the sample's address and the keys the tests read.
struct Handed {
    const void* sample;
    std::string name;     // key 5
    long long status;     // key 61
    long long pid;        // key 4
};
std::vector<Handed> handed;

// Copies the keys out at once because a handed sample may live only for the call, as the
// stopped-server placeholder does. Returning 0 lets returnSamples go on.
unsigned recordSample(ZEVSampleCallbackParms*, const void* sample, const ZEVApplicationServerBase*) {
    const ZEVSample* s = static_cast<const ZEVSample*>(sample);
    handed.push_back({sample, s->getStringData(5).data(), s->getNumericData(61), s->getNumericData(4)});
    return 0;
}

std::vector<std::string> handedEvents;
// Keeps only the message id of each handed log event, in the order the events arrive, so the tests
// can check the order.
unsigned recordEvent(ZEVSampleCallbackParms*, const void* event, const ZEVApplicationServerBase*) {
    handedEvents.push_back(static_cast<const ZEVLogEventSample*>(event)->getMsgId().data());
    return 0;
}

// Tests that need a started agent derive from this fixture; start must run before any probe is
// made.
class ServerFiling : public AppServerAgent {
protected:
    // Registers the PMI and workload sample classes before the agent starts, so samples can be
    // built from type numbers. The handed lists are cleared afterwards so that each loop case sees
    // only its own calls.
    void start(const std::string& version, const std::string& servers = "") {
        collectorVersion = version;
        ZEVPMISamples::registerClasses();
        ZEVWorkloadSamples::registerSampleClasses();
        startAgent(servers, "", "", &installCollectors);
        handed.clear();
        handedEvents.clear();
    }
    // A PMI sample of the type from a record of name lines, with numeric keys set on top as
    // the sample holds them (past the class's own sums).
    static ZEVSample* pmiSample(int type, const char* record, std::vector<std::pair<int, long long>> keys) {
        // buildFromSampleString reads the name lines into string keys; the EXPECT reports the type
        // if no sample class was found. The loop that follows would still dereference a null
        // sample.
        ZEVSample* sample = ZEVSample::buildFromSampleString(type, record);
        EXPECT_NE(sample, nullptr) << type;
        // The qualified call skips any saveNumericData override in the sample's class, so each key
        // is stored exactly as given rather than folded into the class's own sums.
        for (const auto& key : keys) sample->ZEVSample::saveNumericData(key.first, key.second);
        return sample;
    }
};

// Each case starts a fresh agent with its own collector version and sums the same set of samples.
// In the expected values, containers c1 (summary 0), c2 (summary 1) and the sample-less anchor c3
// give key 78 as 2 under 3.x and 3 later. Key 207 is 1+2+4+8=15 from c1, or 31 with c2's 16. Key
// 129 under 6.1 is 50+60 from t1's 370 and 372 plus t2's 370 of 1000, giving 1110. Pools and web
// applications count only the summary-0 rows in both modes.
TEST_F(ServerFiling, TheRollUpSumsTheLatestSamplesByMode) {
    // Server sample keys 78, 207, 129, 130, 131, 240, 241, 242, 260, 261.
    const int keys[] = {78, 207, 129, 130, 131, 240, 241, 242, 260, 261};
    struct Case {
        const char* version;
        bool anchors;
        long long expected[10];
    } cases[] = {
        // 3.x: summaries of containers and transactions are passed over; the old
        // transaction keys count.
        {"3.5.7", true, {2, 15, 100, 90, 10, 3, 2, 7, 1, 11}},
        // Later versions count every container and transaction; 383 of t1 holds no value.
        {"6.1.0.0", true, {3, 31, 1110, 70, 11, 3, 2, 7, 1, 11}},
        // Without anchors every total is there, and 0.
        {"6.1.0.0", false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // start runs inside the loop, so every case gets a new agent and probe; nothing from the
    // previous version carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        start(c.version);
        auto server = makeProbe("server1", Server::Running);
        if (c.anchors) {
            // The trailing 1 and NormalSample file each sample as current, so rollupTo sees it as
            // the latest for its anchor.
            server->saveSample(pmiSample(2, "cont_name=c1\nsummary=0\n", {{152, 1}, {157, 2}, {168, 4}, {178, 8}}),
                               ZEVResourceAnchor::NormalSample, 1);
            server->saveSample(pmiSample(2, "cont_name=c2\nsummary=1\n", {{152, 16}}), ZEVResourceAnchor::NormalSample,
                               1);
            // The anchor table is changed directly, so the server is locked exclusively around the
            // insert. c3 gets no sample and still counts as a container in key 78.
            server->lock(ZEVExclusive);
            server->getResourceAnchorTable().insert(new ZEVContainerAnchor("c3", 0));
            server->release(ZEVExclusive);
            server->saveSample(pmiSample(3, "cont_name=t1\nsummary=0\n",
                                         {{129, 100}, {130, 90}, {131, 10}, {370, 50}, {372, 60}, {384, 70}, {385, 5},
                                          {386, 6}}),
                               ZEVResourceAnchor::NormalSample, 1);
            server->saveSample(pmiSample(3, "cont_name=t2\nsummary=1\n", {{129, 1000}, {370, 1000}}),
                               ZEVResourceAnchor::NormalSample, 1);
            server->saveSample(pmiSample(7, "dbname=p1\nsummary=0\n", {{240, 3}, {241, 2}, {242, 7}}),
                               ZEVResourceAnchor::NormalSample, 1);
            server->saveSample(pmiSample(7, "dbname=p2\nsummary=1\n", {{240, 300}, {241, 200}, {242, 700}}),
                               ZEVResourceAnchor::NormalSample, 1);
            server->saveSample(pmiSample(8, "appl_name=w1\nvhost_name=h\nsummary=0\n", {{260, 1}, {261, 11}}),
                               ZEVResourceAnchor::NormalSample, 1);
            server->saveSample(pmiSample(8, "appl_name=w2\nvhost_name=h\nsummary=1\n", {{260, 100}, {261, 1000}}),
                               ZEVResourceAnchor::NormalSample, 1);
        }
        // A fresh sample starts with zero totals. In the no-anchor case every key reads 0, which
        // is the third row's expectation.
        ZEVAppServerSample sample;
        server->rollupTo(&sample);
        // The key is streamed with each failure so that a mismatch names the key that differs.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(sample.getTotalCount(keys[i]), c.expected[i]) << keys[i];
    }
}

TEST_F(ServerFiling, TheServerSampleIsFiledWithProcessIdAndStatus) {
    start("6.1.0.0");
    // 4711 is the process id given to the probe; the filed server sample must carry it in key 4.
    auto server = makeProbe("server1", Server::Running, 4711);
    server->saveSample(new ZEVAppServerSample, ZEVResourceAnchor::NormalSample, 7);
    ASSERT_NE(server->getLastSample(), nullptr);
    EXPECT_EQ(server->getLastSample()->getNumericData(4), 4711);
    // For a running server the test expects status 3 in key 61.
    EXPECT_EQ(server->getLastSample()->getNumericData(61), 3);
    // Other samples go under their anchors.
    server->saveSample(pmiSample(2, "cont_name=c1\n", {}), ZEVResourceAnchor::NormalSample, 7);
    // The container sample creates one anchor, while the earlier server sample became the last
    // sample and added no row.
    EXPECT_EQ(server->getResourceAnchorTable().entries(), 1u);
}

TEST_F(ServerFiling, TheServerTableGetsARowAlsoFromAServerThatIsNotRunning) {
    start("6.1.0.0", "<MonitorAppServer Name=\"server1\" CollectHistorical=\"PMI\"/>\n");
    const ZEVAppServerAnchor query("server1");
    const ZEVContainerAnchor containers("", -1);

    // Stopped: a placeholder with the name and status 5, made for the call only.
    auto stopped = makeProbe("server1", Server::Stopped, 4711);
    stopped->saveSample(new ZEVAppServerSample, ZEVResourceAnchor::NormalSample, 1);
    EXPECT_EQ(stopped->returnSamples(&recordSample, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    ASSERT_EQ(handed.size(), 1u);
    // The stopped server hands out a separate placeholder, not the sample it filed.
    EXPECT_NE(handed[0].sample, static_cast<const void*>(stopped->getLastSample()));
    EXPECT_EQ(handed[0].name, "server1");
    EXPECT_EQ(handed[0].status, 5);
    // Every other table of a server that is not running gets 41.
    EXPECT_EQ(stopped->returnSamples(&recordSample, nullptr, &containers, ZEVResourceAnchor::NormalSample), 41u);
    EXPECT_EQ(handed.size(), 1u);
    // Destroying the stopped probe first keeps two probes named server1 from existing at once.
    stopped.reset();

    // Running: the latest sample; for history a copy with reset rates that stays the
    // server's historical sample.
    handed.clear();
    auto running = makeProbe("server1", Server::Running, 4711);
    // A running server with nothing filed yet returns 0 without calling the callback.
    EXPECT_EQ(running->returnSamples(&recordSample, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    EXPECT_TRUE(handed.empty());
    running->saveSample(new ZEVAppServerSample, ZEVResourceAnchor::NormalSample, 1);
    EXPECT_EQ(running->returnSamples(&recordSample, nullptr, &query, ZEVResourceAnchor::NormalSample), 0u);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].sample, static_cast<const void*>(running->getLastSample()));
    EXPECT_EQ(handed[0].pid, 4711);
    // A historical request hands out a copy rather than the last sample; the test checks that this
    // copy is what getLastHistoricalSample then returns.
    EXPECT_EQ(running->returnSamples(&recordSample, nullptr, &query, ZEVResourceAnchor::HistoricalSample), 0u);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_NE(handed[1].sample, static_cast<const void*>(running->getLastSample()));
    // getLastHistoricalSample is read under the exclusive lock, as the anchor-table insert above
    // is.
    running->lock(ZEVExclusive);
    EXPECT_EQ(handed[1].sample, static_cast<const void*>(running->getLastHistoricalSample()));
    running->release(ZEVExclusive);
    EXPECT_EQ(handed[1].pid, 4711);
}

TEST_F(ServerFiling, HistoryOfTheServerTableNeedsHistoricalCollection) {
    start("6.1.0.0", "<MonitorAppServer Name=\"server1\" CollectHistorical=\"WA\"/>\n");
    const ZEVAppServerAnchor query("server1");
    auto server = makeProbe("server1", Server::Running);
    server->saveSample(new ZEVAppServerSample, ZEVResourceAnchor::NormalSample, 1);
    // With CollectHistorical set to WA instead of PMI, a historical request on the server table
    // returns 149 and hands out nothing.
    EXPECT_EQ(server->returnSamples(&recordSample, nullptr, &query, ZEVResourceAnchor::HistoricalSample), 149u);
    EXPECT_TRUE(handed.empty());
}

TEST_F(ServerFiling, LogEventsAppendedToTheFileAreHandedOutOldestFirst) {
    start("6.1.0.0", "<MonitorAppServer Name=\"server1\" LogScanInterval=\"1\"/>\n");
    std::string log = dir + "/SystemOut.log";
    // Creates the log empty, or truncates it, before the probe is given its path.
    std::ofstream(log) << "";
    auto server = makeProbe("server1", Server::Running, 0, log.c_str());
    // server2 was made without a log file, so handing out its log events returns 9.
    ZEVApplicationServer without("server2");
    EXPECT_EQ(without.returnLogFileSamples(&recordEvent, nullptr), 9u);
    // The collector opens the file at its first pass; only what comes after counts.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 20 ms for up to 30 seconds until the collector thread has made its first pass;
    // lines written before that pass are not read.
    while (!server->collectingLogData() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(server->collectingLogData(), 1);
    // Right after the first pass no new lines exist, so the call still returns 9.
    EXPECT_EQ(server->returnLogFileSamples(&recordEvent, nullptr), 9u);
    // The fourth line serves only to close the third record, so the test asserts on the first
    // three events alone.
    std::ofstream(log, std::ios::app)
        << "[9/26/04 14:04:30:045 EDT] 00000021 ConnectionMgr W SIMC0003W: Connection pool jdbc/ShopDS is at 90 "
           "percent of its maximum size.\n"
        << "[9/26/04 14:04:31:045 EDT] 00000021 WsServerImpl  A SIMS0001I: Server server1 starting.\n"
        << "[9/26/04 14:04:32:045 EDT] 00000021 WsServerImpl  A SIMS0002I: Server server1 open for work.\n"
        << "[9/26/04 14:04:33:045 EDT] 00000021 WsServerImpl  A SIMS0009I: Marker line closing the last record.\n";
    until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    unsigned rc = 9;
    // The list is cleared on every pass so that its size reflects only the latest call. The loop
    // stops once three events arrive or after 30 seconds, and rc keeps the last return code.
    while (std::chrono::steady_clock::now() < until) {
        handedEvents.clear();
        rc = server->returnLogFileSamples(&recordEvent, nullptr);
        if (handedEvents.size() >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(rc, 0u);
    ASSERT_GE(handedEvents.size(), 3u);
    // The three ids must come in file order, oldest first.
    EXPECT_EQ(std::vector<std::string>(handedEvents.begin(), handedEvents.begin() + 3),
              (std::vector<std::string>{"SIMC0003W", "SIMS0001I", "SIMS0002I"}));
}

TEST_F(ServerFiling, CollectorMessagesBecomeProductEventsOfTheServer) {
    start("6.1.0.0");
    auto server = makeProbe("server1", Server::Running);
    struct Case {
        const char* severityText;
        int severity;
    } cases[] = {{"Warning", 1}, {"I", 0}, {"E", 2}, {"Severe", 3}, {"x", 0}, {"", 0}};
    const long long javaMillis = 1096221870045LL;  // 2004-09-26 18:04:30.045 UTC
    for (const Case& c : cases) {
        SCOPED_TRACE(c.severityText);
        // Building type 62 through the factory and casting checks that the registered class for
        // that type is a message sample.
        std::unique_ptr<ZEVMessageSample> message(dynamic_cast<ZEVMessageSample*>(ZEVSample::buildFromType(62)));
        ASSERT_TRUE(message);
        message->saveStringData(1121, c.severityText);
        message->saveStringData(1122, "ZEVC0042W The collector is low on memory.");
        message->saveNumericData(1123, javaMillis);
        server->processMessageSample(*message);

        ZEVProductEventCollector* events = ZEVAgentEnvironment::getEnvironment()->getProductEventCollector();
        // A return of 0 means the product-event lock was taken; it is released at the end of each
        // case.
        ASSERT_EQ(events->getSamplesLock(), 0);
        std::unique_ptr<RWSlistCollectablesIterator> next(events->getSampleIterator());
        // Every numbered message any agent thread logs is a product event too (the monitor's,
        // the log-file collector's), so the case's event is the latest one with its id.
        const ZEVProductEventSample* last = nullptr;
        while (RWCollectable* item = (*next)()) {
            const auto* event = static_cast<const ZEVProductEventSample*>(item);
            // Later matches overwrite earlier ones, so last ends up as the newest event with this
            // id, which is the one this case produced.
            if (std::string(event->getMsgId().data()) == "ZEVC0042W") last = event;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->getSeverity(), c.severity);
        EXPECT_EQ(std::string(last->getMsgId().data()), "ZEVC0042W");
        std::string description = last->getMsgDesc().data();
        // The description must end with the server's name, appended after the message text.
        EXPECT_EQ(description.substr(description.size() - std::string(" Server: server1").size()), " Server: server1");
        // The time is the message's instant in local time.
        std::time_t seconds = static_cast<std::time_t>(javaMillis / 1000);
        std::tm local{};
        localtime_r(&seconds, &local);
        ZEVProductEventSample expected;
        // Formatting the same broken-down local time through setTimeStamp gives the string the
        // product event should carry.
        expected.setTimeStamp(&local);
        EXPECT_EQ(std::string(last->getTimeStamp().data()), expected.getTimeStamp().data());
        // The iterator is destroyed before the lock is released, so it never walks the list
        // unlocked.
        next.reset();
        events->releaseSamplesLock();
    }
}

}  // namespace
