// The event and status tables over a real agent, through the framework's test API: log
// events of the servers' real log files (filed by the log file, and scanned by the agent's
// log-file collector), the agent's product events (its own messages and a data collector's
// message fetched for a request), pushed and pulled; and the servers' status.
#include "RowBytes.h"
#include "GoldenListing.h"
#include "AppServerTestKit.h"
#include "FakePMICollector.h"

#include "agent/core/ZEVTableLoader.h"
#include "agent/events/ZEVLogFile.h"
#include "agent/events/ZEVLogFileMonitoring.h"
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/samples/workload/ZEVMessageSample.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"
#include "agent/tables/ZEVAPSSTTable.h"
#include "agent/tables/ZEVASERRTable.h"
#include "agent/tables/ZEVEventTables.h"
#include "agent/tables/ZEVPREVTable.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/services/TAV6.h"
#include "tests/support/ConsoleAnswer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
using Rows = std::vector<std::string>;

// Every row pushed to a request, in order.
Rows pushedRows(FrameworkTest::Request& request) {
    Rows rows;
    for (const auto& batch : request.Dispatched()) rows.insert(rows.end(), batch.begin(), batch.end());
    return rows;
}

void appendFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::app) << text;
}

class EventTables : public AppServerAgent {
protected:
    static void SetUpTestSuite() { ZEVWorkloadSamples::registerSampleClasses(); }
    void TearDown() override {
        FrameworkTest::Reset();
        ZEVEventTables::removePushes();
        stopAgent();
        ZEVEventTables::group().releaseManagers();
        ZEVTableLoader::reset();
        AppServerAgent::TearDown();
    }
    // An agent with these servers in its parameter file (and root attributes), the tables
    // registered and loaded as the agent loads them.
    void build(const std::string& elements = "", const std::string& attributes = "",
               void (*beforeStart)() = nullptr) {
        startAgent(elements, "", attributes, beforeStart);
        ZEVEventTables::registerTables();
        agent->LoadAgents();
    }
    // A server with a log file in the test's folder, defined with the agent.
    ProbeServer* defineServer(const char* name, Server::_AppServerStatus status = Server::Running) {
        const std::string log = dir + "/" + name + "_stdout.log";
        std::ofstream(log).flush();
        auto server = makeProbe(name, status, 4711, log.c_str());
        ProbeServer* made = server.get();
        agent->defineNewAppServer(server.release());
        return made;
    }
    static ZEVLogFile& logOf(ProbeServer* server) { return *const_cast<ZEVLogFile*>(server->getLogFile()); }
    ZEVProductEventCollector& productEvents() { return *agent->getProductEventCollector(); }
};

// ---- metadata -----------------------------------------------------------------------------

// Columns, row sizes and allocation defaults, as the golden listing in
// tests/agent/tables/golden/event_tables.txt transcribes them from the catalogues.
TEST_F(EventTables, MetadataEqualsTheGoldenListing) {
    build();
    expectGoldenListing(ZEVEventTables::group());
}

// ---- ZEVASERR ------------------------------------------------------------------------------

struct LogEvent {
    const char* msgId;
    std::string message;
    const char* threadId;
    std::string component;
    const char* letter;
};

ZEVLogEventSample* logEvent(const LogEvent& e) {
    auto* sample = new ZEVLogEventSample;
    ZEVTime time(RWDate(26, 9, 2004), 14, 3, 55, RWZone::local());
    sample->setTimeStamp(&time, 123);
    sample->setThreadId(e.threadId);
    sample->setComponent(e.component.c_str());
    sample->setMsgId(e.msgId);
    sample->setMessage(e.message.c_str());
    sample->setSeverity(e.letter);
    return sample;
}

// The golden row: names blank-padded, the event's texts zero-filled and cut, zero padding.
std::string logRow(const Server& server, const LogEvent& e, int severity) {
    return padded(server.getSubnodeName(), 128) + padded(server.getResourceName(), 256) +
           padded(AppServerAgent::systemName, 256) + "1040926140355123" + padded(e.threadId, 10, '\0') +
           padded(e.component, 32, '\0') + std::string(2, '\0') + integerBytes(severity) +
           padded(e.msgId, 10, '\0') + padded(e.message, 256, '\0') + std::string(2, '\0');
}

TEST_F(EventTables, ALogEventGivesTheSameGoldenBytesPushedAndPulled) {
    build();
    ProbeServer* server1 = defineServer("server1");
    RequestDetail onServer1;
    onServer1.AddSubnode(server1->getSubnodeName());
    auto open = FrameworkTest::Open("ZEVASERR", onServer1);
    ASSERT_TRUE(open);

    struct Case {
        LogEvent event;
        int severity;  // of the letter, on the later versions' table
    };
    const std::vector<Case> cases = {
        {{"ABCDE0001I", "ten characters of id fill msg_id with no terminator\n", "0000000a", "WebContainer", "A"}, 20},
        {{"SRVE1I", "a shorter id is followed by zeros", "0000001c", "SystemErr", "R"}, 5},
        {{"", std::string(300, 'm'), "0123456789abc", std::string(40, 'c'), "W"}, 21},
    };
    for (const Case& c : cases) ASSERT_EQ(logOf(server1).insertSample(logEvent(c.event)), ZEVReturnCode());
    Rows pushed = pushedRows(*open);
    ASSERT_EQ(pushed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hex(pushed[i]), hex(logRow(*server1, cases[i].event, cases[i].severity)));
    }

    // A later request pulls the retained events, oldest first, byte for byte as pushed, also
    // with the request's own ORIGINNODE value pre-filled.
    RequestDetail pull = onServer1;
    pull.AddTextPredicate("ORIGINNODE", INTF_EQ, server1->getSubnodeName());
    auto later = FrameworkTest::Open("ZEVASERR", pull);
    ASSERT_TRUE(later && later->TakeSample());
    EXPECT_EQ(later->Rows(), pushed);
}

TEST_F(EventTables, ARequestGetsTheRetainedEventsOfItsSubnodesInTurn) {
    build();
    ProbeServer* server1 = defineServer("server1");
    ProbeServer* server2 = defineServer("server2");
    ProbeServer* stopped = defineServer("server3", Server::Stopped);
    for (ProbeServer* server : {server1, server2})
        for (const char* id : {"ONE0001I", "TWO0002I"})
            logOf(server).insertSample(logEvent({id, server->getResourceName(), "0000000a", "Comp", "A"}));

    struct Case {
        const char* name;
        std::vector<ProbeServer*> subnodes;
        std::function<void(RequestDetail&)> ask;
        Rows rows;             // "<server>/<message id>", in answer order
        std::size_t stoppedMessages;  // message 28 "... the server is Stopped"
    };
    const std::vector<Case> cases = {
        {"no subnode, no row", {}, [](RequestDetail&) {}, {}, 0},
        {"two servers, subnode by subnode, oldest first", {server2, server1}, [](RequestDetail&) {},
         {"server2/ONE0001I", "server2/TWO0002I", "server1/ONE0001I", "server1/TWO0002I"}, 0},
        {"a history request is answered the same way", {server1}, [](RequestDetail& d) { d.SetHistory(true); },
         {"server1/ONE0001I", "server1/TWO0002I"}, 0},
        {"filter values do not narrow the pass; the framework's filter does",
         {server1, server2},
         [](RequestDetail& d) { d.AddTextPredicate("SERVER_NAM", INTF_EQ, "server2"); },
         {"server2/ONE0001I", "server2/TWO0002I"}, 0},
        {"an empty history of a Stopped server says why", {stopped}, [](RequestDetail&) {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestDetail detail;
        for (ProbeServer* server : c.subnodes) detail.AddSubnode(server->getSubnodeName());
        c.ask(detail);
        TAV6_Capture capture;
        auto request = FrameworkTest::Open("ZEVASERR", detail);
        ASSERT_TRUE(request && request->TakeSample());
        Rows answer;
        for (const std::string& row : request->Rows())
            answer.push_back(trimmed(row.substr(128, 256)) + "/" + row.substr(704, 10).c_str());
        EXPECT_EQ(answer, c.rows);
        EXPECT_EQ(capture.count("because the server is Stopped"), c.stoppedMessages);
    }

    // A Running server whose log file opened but holds no event is no failure worth a message.
    ProbeServer* quiet = defineServer("server4");
    ASSERT_EQ(logOf(quiet).read(), ZEVReturnCode());
    TAV6_Capture capture;
    auto request = FrameworkTest::Open("ZEVASERR", RequestDetail().AddSubnode(quiet->getSubnodeName()));
    ASSERT_TRUE(request && request->TakeSample());
    EXPECT_EQ(request->RowCount(), 0);
    EXPECT_EQ(capture.count("ZEV0028"), 0u);
}

// A log file's collection is disabled when its file could not be opened, not before its first
// scan has tried: an empty history of a server whose file is not scanned yet says nothing.
TEST_F(EventTables, ALogFileNotScannedYetIsNotADisabledCollector) {
    build();  // no log-file collector runs: the test scans
    ProbeServer* server = defineServer("server1");
    const std::string log = dir + "/server1_stdout.log";
    struct Step {
        const char* name;
        std::function<void()> apply;
        std::size_t disabled;  // message 28 "... Log Files data is disabled"
    } steps[] = {
        {"not scanned yet", [] {}, 0},
        {"its file could not be opened", [&] {
             std::remove(log.c_str());
             logOf(server).read();
         }, 1},
        {"its file opened", [&] {
             std::ofstream(log).flush();
             ASSERT_EQ(logOf(server).read(), ZEVReturnCode());
         }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        TAV6_Capture capture;
        auto request = FrameworkTest::Open("ZEVASERR", RequestDetail().AddSubnode(server->getSubnodeName()));
        ASSERT_TRUE(request && request->TakeSample());
        EXPECT_EQ(request->RowCount(), 0);
        EXPECT_EQ(capture.count("ZEV0028"), step.disabled);
        EXPECT_EQ(capture.count("because the collector for WebSphere Log Files data is disabled"), step.disabled);
    }
}

// The agent's own log-file collector scans the servers' real log files: every appended
// record reaches an open request once, in file order, a multi-line record as one row, and
// another server's records stay out of a request on server1.
TEST_F(EventTables, ScannedRecordsReachAnOpenRequestOnceEachInFileOrder) {
    build("<MonitorAppServer Name=\"server1\" LogScanInterval=\"1\"/>\n"
          "<MonitorAppServer Name=\"server2\" LogScanInterval=\"1\"/>\n",
          "DefaultLogScanInterval=\"1\"", [] {
              FakePMICollector::install("6.1.0.0");
              ZEVLogFileMonitoring::registerMonitoring();
          });
    ProbeServer* server1 = defineServer("server1");
    ProbeServer* server2 = defineServer("server2");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(server1->getLogFile()->successful() && server2->getLogFile()->successful()) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(server1->getLogFile()->successful() && server2->getLogFile()->successful());

    RequestDetail stream;
    stream.AddTextPredicate("SERVER_NAM", INTF_EQ, "server1");
    auto open = FrameworkTest::Open("ZEVASERR", stream);
    ASSERT_TRUE(open);
    const std::string header = "[9/26/04 14:03:55:123 EDT] ";
    appendFile(dir + "/server2_stdout.log", header + "0000000a WebContainer  A OTHR0001I: not for server1\n");
    appendFile(dir + "/server1_stdout.log",
               header + "0000000a WebContainer  A FIX0001I: Web module started.\n" + header +
                   "0000001c SystemErr     R java.lang.IllegalStateException: cart is empty\n"
                   "\tat com.shop.Cart.checkout(Cart.java:42)\n" +
                   header + "3f5f0fa0 A UOW= source=runtime.core.Server org=Vendor prod=WebSphere "
                            "component=Application Server\n"
                            "          KEY0002I: Server open for work.\n" +
                   header + "0000000a WebContainer  A FIX0003I: last one.\n");
    const Rows expected = {"FIX0001I|Web module started.\n",
                           "|java.lang.IllegalStateException: cart is empty\n\tat com.shop.Cart.checkout(Cart.java:42)\n",
                           "KEY0002I|Server open for work.", "FIX0003I|last one.\n"};
    Rows seen;
    until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        seen.clear();
        for (const std::string& row : pushedRows(*open))
            seen.push_back(std::string(row.substr(704, 10).c_str()) + "|" + row.substr(714, 256).c_str());
        if (seen.size() >= expected.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more scan interval: nothing arrives twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    seen.clear();
    for (const std::string& row : pushedRows(*open)) {
        EXPECT_EQ(trimmed(row.substr(128, 256)), "server1");
        seen.push_back(std::string(row.substr(704, 10).c_str()) + "|" + row.substr(714, 256).c_str());
    }
    EXPECT_EQ(seen, expected);
}

// ---- ZEVPREV -------------------------------------------------------------------------------

struct ProductEvent {
    const char* msgId;
    const char* description;
    const char* file;
    std::string function;
    int line;
    int severity;
};

ZEVProductEventSample* productEvent(const ProductEvent& e) {
    auto* sample = new ZEVProductEventSample;
    std::tm time{};
    time.tm_year = 104;
    time.tm_mon = 8;
    time.tm_mday = 26;
    time.tm_hour = 14;
    time.tm_min = 3;
    time.tm_sec = 55;
    sample->setTimeStamp(&time);
    sample->setMsgId(e.msgId);
    sample->setMsgDesc(e.description);
    sample->setFile(e.file);
    sample->setFunction(e.function.c_str());
    sample->setLine(e.line);
    sample->setSeverity(e.severity);
    return sample;
}

TEST_F(EventTables, AProductEventGivesTheSameGoldenBytesPushedAndPulled) {
    build();
    auto open = FrameworkTest::Open("ZEVPREV", RequestDetail());
    ASSERT_TRUE(open);
    struct Case {
        ProductEvent event;
        const char* shownId;    // msg_id as the row shows it
        const char* shownFile;  // file as the row shows it
    };
    const std::vector<Case> cases = {
        {{"ZEV0007I", "eight characters fill msg_id", "ZEVAgent.cpp", "ZEVAgent::defineNewAppServer", 42, 0},
         "ZEV0007I", "ZEVAgent"},
        {{"ABCDEFGHI", "nine show eight", "abcdefghij.cpp", std::string(40, 'f'), 7, 2}, "ABCDEFGH", "abcdefgh"},
        {{"AB12I", "five are followed by zeros", "a.c", "f", 1, 1}, "AB12I", "a"},
    };
    for (const Case& c : cases) productEvents().insertSample(productEvent(c.event));
    Rows pushed = pushedRows(*open);
    ASSERT_EQ(pushed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const std::string golden = padded(agent->getNodeName(), 128) + padded(systemName, 128) +
                                   "1040926140355000" + integerBytes(c.event.severity) +
                                   padded(c.shownId, 8, '\0') + padded(c.event.description, 256, '\0') +
                                   padded(c.shownFile, 8, '\0') + integerBytes(c.event.line) +
                                   padded(c.event.function, 32, '\0');
        EXPECT_EQ(hex(pushed[i]), hex(golden));
    }
    // The history's last events are these, pulled with the same bytes (an ORIGINNODE naming
    // another node does not narrow the pass; its rows fail the framework's filter).
    auto later = FrameworkTest::Open("ZEVPREV", RequestDetail());
    ASSERT_TRUE(later && later->TakeSample());
    Rows pulled = later->Rows();
    ASSERT_GE(pulled.size(), cases.size());
    EXPECT_EQ(Rows(pulled.end() - static_cast<long>(cases.size()), pulled.end()), pushed);
    auto other = FrameworkTest::Open("ZEVPREV", RequestDetail().AddTextPredicate("ORIGINNODE", INTF_EQ, "elsewhere"));
    ASSERT_TRUE(other && other->TakeSample());
    EXPECT_EQ(other->RowCount(), 0);
}

// The agent's own numbered message, logged where its code runs: the row names the source
// file that logged it, never the folder of the path the log line shows.
TEST_F(EventTables, AnAgentMessageShowsItsSourceFileName) {
    build();
    auto open = FrameworkTest::Open("ZEVPREV", RequestDetail());
    ASSERT_TRUE(open);
    defineServer("server1");  // logs ZEV0007I
    auto defined = [](const Rows& rows) {
        Rows found;
        for (const std::string& row : rows)
            if (row.substr(276, 8) == "ZEV0007I") found.push_back(row);
        return found;
    };
    const Rows pushed = defined(pushedRows(*open));
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].substr(540, 8), "ZEVAgent");
    EXPECT_EQ(std::string(pushed[0].substr(552, 32).c_str()), "ZEVAgent::defineNewAppServer");
    auto later = FrameworkTest::Open("ZEVPREV", RequestDetail());
    ASSERT_TRUE(later && later->TakeSample());
    EXPECT_EQ(defined(later->Rows()), pushed);
}

// An event posted before LoadAgents registered the table is neither pushed nor pending: the
// first request finds it in the history, and no later push repeats it.
TEST_F(EventTables, AStartUpEventComesBackInTheFirstQueryAndIsNeverPushed) {
    startAgent("");
    ZEVEventTables::registerTables();
    productEvents().postProductEvent("start.cpp", "startUp", 1, nullptr, 0, "EARLY001I posted during start-up");
    EXPECT_EQ(productEvents().pendingEntries(), 0);
    agent->LoadAgents();
    auto open = FrameworkTest::Open("ZEVPREV", RequestDetail());
    ASSERT_TRUE(open && open->TakeSample());
    int early = 0;
    for (const std::string& row : open->Rows()) early += row.substr(276, 8) == "EARLY001";
    EXPECT_EQ(early, 1);
    productEvents().postProductEvent("later.cpp", "later", 2, nullptr, 0, "LATE0001I after");
    Rows pushed = pushedRows(*open);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].substr(276, 8), "LATE0001");
}

// A server that collects its data collector's messages only on demand, with one message
// waiting: a request fetches it as the agent fetches the collectors' messages.
class MessageServer : public ProbeServer {
public:
    using ProbeServer::ProbeServer;
    int collectOnDemandOnly(ZEVSample::_SampleType type) const override {
        return type == ZEVSample::MessageSampleType ? 1 : ProbeServer::collectOnDemandOnly(type);
    }

protected:
    unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor* query) override {
        if (query->getSampleType() != ZEVSample::MessageSampleType || fetched) return 0;
        fetched = true;
        ZEVMessageSample message;
        message.saveStringData(1121, "WARNING");
        message.saveStringData(1122, "KWJ0123W Heap threshold exceeded");
        message.saveNumericData(1123, 1103039000000LL);
        processMessageSample(message);
        return 0;
    }

private:
    bool fetched = false;
};

TEST_F(EventTables, ACollectorMessageFetchedByARequestShowsOnceThereAndInAnOpenStream) {
    build();
    auto server = std::unique_ptr<MessageServer>(new MessageServer("server1", Server::Running, 4711));
    server->init();
    agent->defineNewAppServer(server.release());
    auto stream = FrameworkTest::Open("ZEVPREV", RequestDetail());
    auto query = FrameworkTest::Open("ZEVPREV", RequestDetail());
    ASSERT_TRUE(stream && query && query->TakeSample());
    auto shown = [](const Rows& rows) {
        Rows messages;
        for (const std::string& row : rows)
            if (row.substr(276, 8) == "KWJ0123W") messages.push_back(row);
        return messages;
    };
    // Pushed to the query during its own request, the pulled copy is left out: once.
    Rows queried = shown(query->Rows());
    for (const std::string& row : shown(pushedRows(*query))) queried.push_back(row);
    ASSERT_EQ(queried.size(), 1u);
    EXPECT_EQ(integerAt(queried[0], 272), 1);
    const std::string description = queried[0].substr(284, 256).c_str();
    EXPECT_EQ(description, "Heap threshold exceeded Server: server1");
    EXPECT_EQ(shown(pushedRows(*stream)), queried);
}

// ---- pushes --------------------------------------------------------------------------------

TEST_F(EventTables, APushAnswersZeroUntilARequestFailsToTakeIt) {
    startAgent("");
    ZEVLogEventSample logSample;
    ZEVProductEventSample productSample;
    // Not registered: 0, nothing delivered.
    EXPECT_EQ(zev_zevaserr_agent::emitEvent(&logSample, nullptr), 0u);
    EXPECT_EQ(zev_zevprev_agent::emitEvent(&productSample, nullptr), 0u);
    ZEVEventTables::registerTables();
    agent->LoadAgents();
    // No request open: 0.
    EXPECT_EQ(zev_zevaserr_agent::emitEvent(&logSample, nullptr), 0u);
    EXPECT_EQ(zev_zevprev_agent::emitEvent(&productSample, nullptr), 0u);
    for (const char* table : {"ZEVASERR", "ZEVPREV"}) {
        SCOPED_TRACE(table);
        auto first = FrameworkTest::Open(table, RequestDetail());
        auto second = FrameworkTest::Open(table, RequestDetail());
        ASSERT_TRUE(first && second);
        first->FailDispatches(1);
        const unsigned rc = std::string(table) == "ZEVASERR" ? zev_zevaserr_agent::emitEvent(&logSample, nullptr)
                                                             : zev_zevprev_agent::emitEvent(&productSample, nullptr);
        EXPECT_EQ(rc, 45u);
        EXPECT_TRUE(pushedRows(*first).empty());
        EXPECT_EQ(pushedRows(*second).size(), 1u);
    }
}

// A push that fails is traced, never logged as a numbered message: that would post a product
// event inside the collector's own push.
TEST_F(EventTables, AFailedPushLogsNoMessage) {
    build();
    auto open = FrameworkTest::Open("ZEVPREV", RequestDetail());
    ASSERT_TRUE(open);
    const int retained = productEvents().historyEntries();
    open->FailDispatches(1);
    TAV6_Capture capture;
    productEvents().postProductEvent("x.cpp", "x", 1, nullptr, 0, "FAIL0001I pushed and refused");
    EXPECT_EQ(productEvents().pendingEntries(), 1);
    EXPECT_EQ(capture.count("ZEV0"), 0u);
    EXPECT_EQ(productEvents().historyEntries(), std::min(retained + 1, productEvents().getMaxSamples()));
    // The next event sends the waiting one first.
    productEvents().postProductEvent("x.cpp", "x", 2, nullptr, 0, "NEXT0001I");
    Rows pushed = pushedRows(*open);
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0].substr(276, 8), "FAIL0001");
    EXPECT_EQ(pushed[1].substr(276, 8), "NEXT0001");
}

// ---- ZEVAPSST ------------------------------------------------------------------------------

constexpr long long StartMillis = 1103039000000LL;  // 12/14/2004 15:43:20 UTC
const char* const StartStamp = "1041214154320000";
// The stamp of 0 (1/1/1970) is a stamp, not blanks; its century digit is written as every
// stamp's whose year's tens digit is not 9.

// The status row of one server: status, pid, start stamp, type, cluster.
std::string statusOf(const std::string& row) {
    return trimmed(row.substr(272, 256)) + " " + std::to_string(integerAt(row, 528)) + " " +
           std::to_string(integerAt(row, 532)) + " [" + row.substr(536, 16) + "] " +
           std::to_string(integerAt(row, 552)) + " [" + trimmed(row.substr(556, 128)) + "]";
}

TEST_F(EventTables, TheStatusTableShowsEveryServersStatusProcessAndStart) {
    build();
    struct Case {
        const char* name;
        Server::_AppServerStatus status;
        long long start;
        const char* cluster;
        std::string shown;
    };
    const std::string blanks(16, ' ');
    const std::vector<Case> cases = {
        {"running", Server::Running, StartMillis, "ShopCluster",
         "running 3 4711 [" + std::string(StartStamp) + "] 1 [ShopCluster]"},
        {"terminating", Server::Terminating, StartMillis, "", "terminating 4 4711 [" + std::string(StartStamp) + "] 1 []"},
        {"stoprequested", Server::StopRequested, StartMillis, "", "stoprequested 7 4711 [" + std::string(StartStamp) + "] 1 []"},
        {"stopped", Server::Stopped, StartMillis, "", "stopped 5 -1 [" + blanks + "] 1 []"},
        {"lostcontact", Server::LostContact, StartMillis, "", "lostcontact 6 -1 [" + blanks + "] 1 []"},
        {"nostart", Server::Running, -1, "", "nostart 3 4711 [" + blanks + "] 1 []"},
        {"epoch", Server::Running, 0, "", "epoch 3 4711 [1700101000000000] 1 []"},
    };
    for (const Case& c : cases) {
        auto server = makeProbe(c.name, Server::Running, 4711);
        server->setServerStatus(c.status);
        server->setStartupTime(c.start);
        server->setClusterName(c.cluster);
        agent->defineNewAppServer(server.release());
    }
    auto request = FrameworkTest::Open("ZEVAPSST", RequestDetail().AddSubnode("ignored"));
    ASSERT_TRUE(request && request->TakeSample());
    Rows rows = request->Rows();
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(statusOf(rows[i]), cases[i].shown);
        EXPECT_EQ(rows[i].substr(0, 128), padded(agent->getNodeName(), 128));
        EXPECT_EQ(rows[i].substr(128, 128), padded(systemName, 128));
        // One sdate_time per request.
        EXPECT_EQ(rows[i].substr(256, 16), rows[0].substr(256, 16));
        EXPECT_EQ(rows[i].substr(256, 16).find_first_not_of("0123456789"), std::string::npos);
    }

    struct Named {
        const char* name;
        std::function<void(RequestDetail&)> ask;
        Rows servers;
    };
    const std::vector<Named> named = {
        {"SERVER_NAM EQ looks up one server", [](RequestDetail& d) { d.AddTextPredicate("SERVER_NAM", INTF_EQ, "epoch"); },
         {"epoch"}},
        {"SERVER_NAM of no server, no row",
         [](RequestDetail& d) { d.AddTextPredicate("SERVER_NAM", INTF_EQ, "Admin Server"); }, {}},
        {"SERVER_NAM NE walks every server and the filter keeps the others",
         [](RequestDetail& d) { d.AddTextPredicate("SERVER_NAM", INTF_NE, "stopped"); },
         {"running", "terminating", "stoprequested", "lostcontact", "nostart", "epoch"}},
        {"a STATUS filter", [](RequestDetail& d) { d.AddIntegerPredicate("STATUS", INTF_EQ, 5); }, {"stopped"}},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.name);
        RequestDetail detail;
        n.ask(detail);
        auto asked = FrameworkTest::Open("ZEVAPSST", detail);
        ASSERT_TRUE(asked && asked->TakeSample());
        Rows servers;
        for (const std::string& row : asked->Rows()) servers.push_back(trimmed(row.substr(272, 256)));
        EXPECT_EQ(servers, n.servers);
    }
}

// A PMI data collector of a 3.5 installation whose administrative server runs.
class AdminCollector : public FakePMICollector {
public:
    // With a serve function the client exists, so the loop leaves the values alone.
    AdminCollector() : FakePMICollector("3.5.7", [](EPMCollectionRequest&) { return 0u; }) {
        adminServerStatus.store(3);
        adminServerProcessId.store(99);
        adminServerStartTime.store(StartMillis);
    }
};
ZEVAsynchronousTask* makeAdminCollector(int) { return new AdminCollector; }
void installAdminCollector() {
    ZEVAgentTasks::registerCreator(ZEVAgentTasks::EPM61DataCollector, &makeAdminCollector);
}

TEST_F(EventTables, OnA35TreeTheAdministrativeServerFollowsTheServers) {
    build("", "", &installAdminCollector);
    agent->defineNewAppServer(makeProbe("server1", Server::Running, 4711).release());
    auto request = FrameworkTest::Open("ZEVAPSST", RequestDetail());
    ASSERT_TRUE(request && request->TakeSample());
    Rows rows = request->Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(trimmed(rows[0].substr(272, 256)), "server1");
    EXPECT_EQ(statusOf(rows[1]), "Admin Server 3 99 [" + std::string(StartStamp) + "] 2 []");
}

TEST_F(EventTables, OnA61TreeThereIsARowPerServerAndNoAdministrativeServer) {
    build("", "", [] { FakePMICollector::install("6.1.0.0"); });
    agent->defineNewAppServer(makeProbe("server1", Server::Running, 4711).release());
    agent->defineNewAppServer(makeProbe("server2", Server::Stopped, 4712).release());
    auto request = FrameworkTest::Open("ZEVAPSST", RequestDetail());
    ASSERT_TRUE(request && request->TakeSample());
    Rows servers;
    for (const std::string& row : request->Rows()) servers.push_back(trimmed(row.substr(272, 256)));
    EXPECT_EQ(servers, (Rows{"server1", "server2"}));
}

// A server whose cluster name cannot be read: the read raises.
class RaisingServer : public ProbeServer {
public:
    using ProbeServer::ProbeServer;
    RWCString getClusterName() const override {
        ZEVAgentEnvironment::raiseException(
            ZEVException(ZEVReturnCode::ExceptionCaught, 1, 0, ZEVException::MessageOnly, ZEVException::Warning,
                         ZEVException::DoNotDisplay));
        return RWCString();
    }
};

TEST_F(EventTables, TheStatusWalkGivesTheAgentLockBackWhenItRaises) {
    build();
    auto raising = std::unique_ptr<RaisingServer>(new RaisingServer("server1", Server::Running, 4711));
    raising->init();
    agent->defineNewAppServer(raising.release());
    auto request = FrameworkTest::Open("ZEVAPSST", RequestDetail());
    ASSERT_TRUE(request);
    request->TakeSample();
    EXPECT_EQ(request->RowCount(), 0);
    // The lock is free again: a new server can be defined.
    EXPECT_EQ(RecordingServer::probeAgentLock(ZEVExclusive), 0);
    agent->defineNewAppServer(makeProbe("server2", Server::Running, 4712).release());
    EXPECT_NE(agent->findAppServer("server2"), nullptr);
}

// Without the agent lock the server list cannot be walked: the request gets no row and its
// answer ends with an ERROR line, not with OK as if no server were monitored. An empty list,
// or a SERVER_NAM that names no server, is no loss.
TEST_F(EventTables, AStatusRequestThatCannotHaveTheAgentLockEndsWithAnErrorLine) {
    refusableAgentLock = true;
    build();
    EXPECT_EQ(zevtest::consoleAnswer("QUERY ZEVAPSST").back(), "OK 0 rows");
    agent->defineNewAppServer(makeProbe("server1", Server::Running, 4711).release());
    for (const char* request : {"QUERY ZEVAPSST", "QUERY ZEVAPSST WHERE server_nam EQ server1"}) {
        SCOPED_TRACE(request);
        refuseAgentLock(true);
        EXPECT_EQ(zevtest::consoleAnswer(request).back(), "ERROR the table request ended early (0 rows)");
        refuseAgentLock(false);
        EXPECT_EQ(zevtest::consoleAnswer(request).back(), "OK 1 rows");
    }
    EXPECT_EQ(zevtest::consoleAnswer("QUERY ZEVAPSST WHERE server_nam EQ nosuch").back(), "OK 0 rows");
}

// The SERVER_NAM lookup runs under the hold the request has: it completes while another
// thread waits for the agent lock exclusively.
TEST_F(EventTables, ANamedStatusRequestCompletesWhileAWriterWaits) {
    build();
    agent->defineNewAppServer(makeProbe("server1", Server::Running, 4711).release());
    ASSERT_EQ(agent->lock(ZEVShared), 0);
    std::atomic<bool> writerHeld{false};
    std::thread writer([&] {
        agent->lock(ZEVExclusive);
        writerHeld = true;
        agent->release(ZEVExclusive);
    });
    // Time for the writer to queue (were it not queued yet, the request would pass all the same).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto request = FrameworkTest::Open("ZEVAPSST", RequestDetail().AddTextPredicate("SERVER_NAM", INTF_EQ, "server1"));
    ASSERT_TRUE(request && request->TakeSample());
    EXPECT_EQ(request->RowCount(), 1);
    EXPECT_FALSE(writerHeld.load());
    agent->release(ZEVShared);
    writer.join();
    EXPECT_TRUE(writerHeld.load());
}

}  // namespace
